#pragma once

/// mitsuketarou-import --history OUT RELEASE...: builds the history of gone codes from the
/// releases (packages or folders, in any order) and writes it to OUT. arguments holds OUT and
/// the releases. Returns the exit status.
int RunHistoryImport(int count, char** arguments);
