#pragma once
// The about box: product name, program version, the maker's notice, description and warning.
#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace nvxwin {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);  // load

    QLabel *Image1 = nullptr, *Image2 = nullptr;
    QLabel *lblTitle = nullptr, *lblVersion = nullptr, *lblVer = nullptr, *lblNotice = nullptr;
    QLabel *lblDescription = nullptr, *lblDisclaimer = nullptr;
    std::array<QFrame*, 2> Line1{};
    std::array<QLabel*, 4> Label1{};  // hidden carriers of texts 1716..1719
    QPushButton* cmdOK = nullptr;
};

// The version as the about box shows it: major, minor as two digits and revision as four,
// joined by points ("3.00.0047").
QString VersionText(int major, int minor, int revision);

}  // namespace nvxwin
