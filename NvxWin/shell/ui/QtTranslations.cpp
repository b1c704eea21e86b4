#include "nvxwin/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <array>
#include <memory>

namespace nvxwin::ui {
namespace {

// Qt's translation file for each block, in block order. Qt ships Portuguese only as spoken in
// Brazil; it is still closer to the user than English.
constexpr std::array<const char*, 9> kQtLanguages = {nullptr, "fr", "it",    "de",   "es",
                                                     "pt_BR", "ja", "zh_TW", "zh_CN"};

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool InstallQtTranslations(int languageBlock) {
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    if (languageBlock <= 0 || languageBlock >= static_cast<int>(kQtLanguages.size()))
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString name =
        QStringLiteral("qtbase_") + QLatin1String(kQtLanguages[static_cast<size_t>(languageBlock)]);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    Installed() = std::move(translator);
    return true;
}

}  // namespace nvxwin::ui
