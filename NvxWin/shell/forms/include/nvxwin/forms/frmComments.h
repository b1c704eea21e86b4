#pragma once
// The comments editor: the three user sections of the support ticket. Keeps square brackets,
// characters above 127 and the ticket's own field labels out of the fields, because the ticket
// is cut into values by its section heads and labels.
#include <QDialog>
#include <array>
#include <string>

#include "nvxwin/forms/FieldInput.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nvxwin {

class frmComments : public QDialog {
    Q_OBJECT
public:
    // Load: localizes, reads the ticket through the backend and fills the six fields.
    explicit frmComments(QWidget* parent = nullptr);

    QGroupBox *fraMoreInfo = nullptr, *fraProblem = nullptr, *fraOther = nullptr;
    QLabel *lblOS = nullptr, *lblComponents = nullptr, *lblApplications = nullptr, *lblSymptoms = nullptr,
           *lblWhen = nullptr;
    QLineEdit* txtOS = nullptr;                                           // one line, at most 50
    QPlainTextEdit *txtComponents = nullptr, *txtApplications = nullptr;  // at most 300
    QPlainTextEdit *txtSymptoms = nullptr, *txtWhen = nullptr;            // at most 300
    QPlainTextEdit* txtOtherComments = nullptr;                           // at most 500
    QPushButton *cmdOk = nullptr, *cmdCancel = nullptr;

    void cmdOk_Click();
    void cmdCancel_Click();

    // Fills the six fields from the ticket as it is now, and remembers its version for OK.
    void LoadTicket();

private:
    // The rule of every field for text that enters it, typed or pasted: may refuse it (beeping).
    static bool Acceptable(const QString& text, forms::FieldInput::Entry how);
    bool ValidateFields();
    void SelectText(QWidget* field, const QString& text);
    void AddInputRules(QWidget* field, int maxLength);

    std::string version_;  // of the ticket the fields came from
};

}  // namespace nvxwin
