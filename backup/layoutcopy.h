#pragma once
// The print layouts (the data root's Template/ folder) travel with every backup as
// <backup folder>/Template, and come back with a restore. A backup without that folder
// (made before layouts were kept) restores the database only and leaves the layouts as
// they are. Failures are BackupError (Kind::Io).
#include <QString>

namespace BackupLayouts {

inline const QString kFolder = QStringLiteral("Template");

// Copies the data root's Template/ into folder/Template, replacing an earlier copy only once
// the new one is complete. Nothing to do without a Template/ folder, or when folder is the
// data root itself.
void backup(const QString& folder);

// A restore of the layouts in two steps, so that they change together with the database:
// the constructor copies folder/Template beside the data root's Template/ (nothing changes
// yet); commit() puts the copy in place of Template/. A restore that is not committed
// removes its copy.
class Restore {
public:
    explicit Restore(const QString& folder);
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    void commit();

private:
    QString staged_;
};

} // namespace BackupLayouts
