#pragma once

namespace quindle::tool {

// Messages are written as UTF-8: the console is switched to the UTF-8 code
// page for the life of the process, so names in any script show as they are,
// and put back as it was at the end.
void UseUtf8Console() noexcept;

// Puts the console's code page back; also for an end that skips the exit
// handlers (ExitProcess after Ctrl-C).
void RestoreConsoleCodePage() noexcept;

}  // namespace quindle::tool
