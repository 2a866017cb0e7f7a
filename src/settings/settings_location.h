#pragma once

#include <QString>

namespace quotas {

// Where the settings file lives: the path given with --registry, else
// $QUOTAS_REGISTRY, else the system path.
QString systemRegistryPath();
void setRegistryPath(const QString& path);  // empty: no longer given
QString registryPath();

// Why the connection settings cannot be read from the settings file at path,
// in Portuguese and with what to do: the file is missing, or it is there but
// this account may not read it (it belongs to the administrator and the
// clerks' group "quotas"), or it is malformed (its line). Empty text when it
// reads.
struct SettingsProblem {
    bool missing = false;
    QString text;
};
SettingsProblem settingsProblem(const QString& path);

}  // namespace quotas
