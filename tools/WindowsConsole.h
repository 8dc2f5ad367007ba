#pragma once

namespace quindle::tool {

// Messages are written as UTF-8: the console is switched to the UTF-8 code
// page for the life of the process, so names in any script show as they are.
void UseUtf8Console() noexcept;

// Whether standard error, a console, takes the escapes the progress line is
// drawn with (VT sequences), turning them on where the console can.
bool ConsoleErrorTakesEscapes() noexcept;

// Puts the console as it was; also for an end that skips the exit handlers
// (ExitProcess after Ctrl-C).
void RestoreConsole() noexcept;

}  // namespace quindle::tool
