// spare_core.h: whether a second thread for one parse would find a processor free.
// Tokenizing ahead on a second thread speeds a parse up only while a processor sits
// idle for it; with every processor busy the two threads take turns on one and the
// parse slows down to a third of its speed. The answer is the idle time of the
// processors this process may run on, sampled at most every 100 ms.
#pragma once

namespace nc::parser {

// True when the processors this process may use were idle, together, for at least one
// and a half processors' worth of time since the last sample (where that cannot be
// read: true).
[[nodiscard]] bool spare_core() noexcept;

}  // namespace nc::parser
