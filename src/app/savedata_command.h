#pragma once

namespace fh {

// `fivehundred savedata read FILE` and `fivehundred savedata write JSON OUT [--library NAME]`:
// the cloud save's stream as JSON and back. Exit 0; 1 when the file cannot be read or written, with
// the reason on standard error; 2 for a command line that is not one of these.
int RunSaveDataCommand(int argc, char** argv);

}  // namespace fh
