#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The restore window "数据恢复": from a dated backup folder.
class TfrmSjhf : public QDialog {
    Q_OBJECT
public:
    // Creates the backup root when missing; throws BackupError when it cannot.
    explicit TfrmSjhf(QWidget* parent = nullptr);

    // The folder chosen in the list (a selected sub-folder, else the open folder).
    QString chosenFolder() const;
    // The folder a restore reads from: the chosen one, or the newest dated backup inside it.
    QString restoreFolder() const;
    // The folder shown by the folder list.
    QString currentFolder() const { return current_; }
    void setRoot(const QString& root);
    void openFolder(const QString& path);

public slots:
    void bbtnOkClick();
    void bbtnGmlClick();
    void lbLsrqDblClick(QListWidgetItem* item);

private:
    void fillFolderList();
    void updateChosen();
    void progress(qint64 done, qint64 total);
    void plainMessage(const QString& text);

    QString root_;
    QString current_;
    QLineEdit* edtGml;
    QPushButton* bbtnGml;
    QListWidget* lbLsrq;
    QRadioButton* rbSjkgs;
    QRadioButton* rbWbwj;
    QLabel* lblGsts;
    QLineEdit* edtHfml;
    QProgressBar* pbJd;
    QPushButton* bbtnOk;
    QPushButton* bbtnCancel;
};
