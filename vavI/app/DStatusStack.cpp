/*
 * Keeps the node's value equal to the newest text, changing both under one lock so that concurrent
 * calls cannot leave them different.
 */
#include "app/DStatusStack.h"

namespace marrowfen {

void DStatusStack::Push(const std::string& text)
{
    const std::lock_guard lock(mMutex);
    mTexts.push_back(text);
    mNode.SetValue(text);
}

void DStatusStack::Pop()
{
    const std::lock_guard lock(mMutex);
    // A surplus Pop is harmless.
    if (!mTexts.empty())
        mTexts.pop_back();
    mNode.SetValue(mTexts.empty() ? std::string() : mTexts.back());
}

void DStatusStack::Clear()
{
    const std::lock_guard lock(mMutex);
    mTexts.clear();
    mNode.Clear();
}

} // namespace marrowfen
