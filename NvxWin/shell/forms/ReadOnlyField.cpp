/*
 * Provides helpers for display-only text: one makes a line edit read-only and paints its
 * background in the button colour, and the other turns raw bytes into a QString.
 */
#include "nvxwin/forms/ReadOnlyField.h"

#include <QLineEdit>
#include <QPalette>
#include <QStringDecoder>

namespace nvxwin::forms {

void LockField(QLineEdit* field) {
    field->setReadOnly(true);
    QPalette palette = field->palette();
    // Each colour group is set so that the field looks the same whether the window is active,
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
    field->setPalette(palette);
}

QString FromDetail(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Bytes that are not valid UTF-8 are read as Latin-1 instead, which maps every byte to one
    // character.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace nvxwin::forms
