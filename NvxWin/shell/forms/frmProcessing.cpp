#include "nvxwin/forms/frmProcessing.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "nvxwin/LocalizeForm.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/ui/Timer.h"

namespace nvxwin {

using forms::Px;
using forms::SetTag;

frmProcessing::frmProcessing(QWidget* parent) : QDialog(parent) {
    setObjectName("frmProcessing");
    SetTag(this, "1503");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(Px(4500), Px(1800));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    SetTag(Label1, "1704");
    Label1->setGeometry(12, 10, width() - 24, 18);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(12, 34, width() - 24, 18);
    Command1 = new QPushButton(this);
    Command1->setObjectName("Command1");
    SetTag(Command1, "1601");
    Command1->setGeometry((width() - 80) / 2, 62, 80, 24);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    LocalizeForm(this);

    tmrStartAction = new ui::Timer(this);
    connect(tmrStartAction, &ui::Timer::Tick, this, [this] { tmrStartAction_Timer(); });
    tmrStartAction->Interval(500);
    tmrStartAction->Enabled(true);
}

frmProcessing::~frmProcessing() = default;

void frmProcessing::Command1_Click() {
    cancelRequested_ = true;
}

void frmProcessing::tmrStartAction_Timer() {
    tmrStartAction->Enabled(false);
    // The actions themselves are wired in as their windows land; an unknown word only hides.
    Caller = nullptr;
    if (isVisible())
        hide();
}

}  // namespace nvxwin
