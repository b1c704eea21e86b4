/*
 * Shows text in a resizable read-only window that deletes itself on close. The view uses a
 * fixed-pitch font with no wrapping and both scroll bars always on. A bottom strip holds a centred
 * OK button. resizeEvent keeps the text area filling everything above that strip.
 */
#include "nvxwin/forms/frmReadme.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/LocalizeForm.h"

namespace nvxwin {

using forms::Px;
using forms::SizableClientSize;

frmReadme::frmReadme(QWidget* parent) : QDialog(parent) {
    setObjectName("frmReadme");
    forms::SetTag(this, "1512");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setAttribute(Qt::WA_DeleteOnClose);  // OK and the close box unload it

    txtOut = new QPlainTextEdit(this);
    txtOut->setObjectName("txtOut");
    forms::SetTag(txtOut, "KEEP FONT");
    txtOut->setReadOnly(true);
    txtOut->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPointSizeF(9.6);
    txtOut->setFont(courier);

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    cmdOk = new QPushButton(Picture1);
    cmdOk->setObjectName("cmdOk");
    forms::SetTag(cmdOk, "1600");
    cmdOk->setGeometry(0, 5, 84, 26);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::close);

    // Load.
    LocalizeForm(this);
    // resizeEvent sizes the text area from this x, so it must sit at the left edge.
    txtOut->move(0, 0);
    // Resizing here already runs resizeEvent, which lays out the strip and the text area.
    resize(SizableClientSize(8880, 4392));
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void frmReadme::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Negative sizes while the window is tiny are simply not applied.
    const int panel = Px(540);
    // The strip is Px(540) high. The text area stops Px(30) above the strip.
    Picture1->setGeometry(0, std::max(0, height() - panel), width(), panel);
    txtOut->resize(std::max(0, width() - txtOut->x()), std::max(0, height() - panel - Px(30)));
    cmdOk->move((width() - cmdOk->width()) / 2, cmdOk->y());
}

}  // namespace nvxwin
