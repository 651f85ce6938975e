// Key paths of layout lines.
#include "comm/record_layout.h"

namespace QzBidi::layout {

json& Slot(json& root, std::string_view path) {
  json* node = &root;
  while (true) {
    const std::size_t dot = path.find('.');
    // A value already on the path that is not an object is replaced: writing "a.b" after "a" loses
    // the value of "a".
    if (!node->is_object()) *node = json::object();
    node = &(*node)[std::string(path.substr(0, dot))];
    if (dot == std::string_view::npos) return *node;
    path.remove_prefix(dot + 1);
  }
}

}  // namespace QzBidi::layout
