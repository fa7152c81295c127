#pragma once
// TfrmDkmb: choice of the invoice kind (print template) after login and from
// the main window.
#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QTreeWidget;

class TfrmDkmb : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDkmb(QWidget* parent = nullptr);

    QTreeWidget* lvtemplate = nullptr;
    QCheckBox* cbOption = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // Creates and shows the main window at start-up (set by the program).
    static void setMainWindowFactory(std::function<void()> factory);

    void LoadTemplateList();
    // Applies the remembered template; true when it confirmed by itself.
    bool FormCreate();
    // True once the remembered template was confirmed during FormCreate.
    bool confirmedOnCreate() const { return confirmedOnCreate_; }

public slots:
    void bbtnOkClick();

protected:
    void done(int r) override;

private:
    bool confirmedOnCreate_ = false;
};

// Runs the template choice at start-up: returns false when the program must end
// (cancelled before the main window exists).
bool chooseTemplateAtStartup(QWidget* parent);
