#pragma once
// The splash window shown while the program loads: product and maker logos, what the tool is,
// and the warning that it is for the maker's computers only. Stays up at least one tick of its
// timer (3 s).
#include <QWidget>
#include <array>

class QLabel;

namespace nvxwin {

namespace ui {
class Timer;
}

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Load: chooses the language from the user's locale and localizes the window.
    explicit frmSplash(QWidget* parent = nullptr);

    // False when the window loads; true once its timer has fired.
    bool IsOk = false;

    ui::Timer* Timer1 = nullptr;      // 3000 ms, enabled
    std::array<QLabel*, 4> Label1{};  // hidden carriers of texts 1716..1719
    QLabel *lblInfo = nullptr, *lblWarning = nullptr, *lblQM = nullptr, *lblText = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr;

    static constexpr int kTimerInterval = 3000;
};

}  // namespace nvxwin
