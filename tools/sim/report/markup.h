// Text for HTML and XML, content and attributes alike.
#ifndef ZEK_SIM_MARKUP_H
#define ZEK_SIM_MARKUP_H

#include <string>

namespace zeksim {

// The text with & < > " ' as entities.
std::string Escaped(const std::string &text);

} // namespace zeksim

#endif
