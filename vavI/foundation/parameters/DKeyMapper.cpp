#include "foundation/parameters/DKeyMapper.h"

namespace marrowfen {

namespace {

constexpr char32_t kLastAscii = 0x7F;

} // namespace

DKeyMapper::DKeyMapper() : DNode("keymapper") {}

void DKeyMapper::AddCommandKey(char key, std::string path, std::string command)
{
    mBindings[key] = {std::move(path), std::move(command)};
}

void DKeyMapper::RemoveKey(char key)
{
    mBindings.erase(key);
}

void DKeyMapper::HandleKey(char32_t key)
{
    // Cut to eight bits, a letter such as U+010D would act as Return.
    if (key > kLastAscii)
        return;
    const auto found = mBindings.find(static_cast<char>(key));
    if (found != mBindings.end())
        SendMessageTo(found->second.path, MakeCommand(found->second.command));
}

} // namespace marrowfen
