#pragma once

#include <QString>

namespace quotas::cli {

class Options;

// The database password a command was given: --password P (which every user
// of the machine can read in the list of processes), --password-stdin (the
// first line of standard input), or, when neither is given and standard
// input is a terminal and ask is true, typed at a prompt that does not show
// it. Otherwise empty. Both options at once are a UsageError.
QString passwordOption(const Options& options, const QString& command, bool ask);

}  // namespace quotas::cli
