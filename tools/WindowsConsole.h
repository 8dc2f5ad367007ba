#pragma once

namespace quindle::tool {

// Messages are written as UTF-8: the console is switched to the UTF-8 code
// page for the life of the process, so names in any script show as they are,
// and put back as it was at the end.
void UseUtf8Console() noexcept;

}  // namespace quindle::tool
