// Saving values into an INI file (config.ini and the like) so that a save told as done
// is on disk whole. QSettings::sync() reports success when the system took the file only
// in part (the disk full, a file size limit) and puts the cut-off file in place of the
// old one; here the new file is made beside the old one, read back, and put in its place
// only when it holds every value.
#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace vendrel {

using IniValues = std::vector<std::pair<QString, QVariant>>;

// Sets the keys ("Group/Key") in the INI file at path, keeping its other keys and its
// permissions; a key given an invalid QVariant is removed. False when the file could not
// be written whole: the file then stays as it was.
bool saveIniValues(const QString &path, const IniValues &values);

} // namespace vendrel
