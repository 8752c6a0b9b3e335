#pragma once

#include "foundation/DNode.h"

#include <map>
#include <string>

namespace marrowfen {

/// Turns single key presses into commands. Each window owns one. Main thread only.
class DKeyMapper : public DNode {
public:
    DKeyMapper();

    /// Replaces the key's earlier binding. `path` is looked up from this node each time the key is pressed.
    void AddCommandKey(char key, std::string path, std::string command);
    void RemoveKey(char key);

    /// Takes the whole character as typed; only ASCII can be bound.
    void HandleKey(char32_t key);

private:
    struct KeyBinding {
        std::string path;
        std::string command;
    };

    std::map<char, KeyBinding> mBindings;
};

} // namespace marrowfen
