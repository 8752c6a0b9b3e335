/*
 * Keeps the installed window-system interface in an atomic pointer, so that threads can read it
 * without a lock.
 */
#include "effects/vst/DPluginHostUI.h"

#include <atomic>

namespace marrowfen {

namespace {

std::atomic<DPluginHostUI*> installedUI = nullptr;

} // namespace

void DPluginHostUI::Install(DPluginHostUI* ui)
{
    installedUI = ui;
}

DPluginHostUI* DPluginHostUI::Installed()
{
    return installedUI;
}

} // namespace marrowfen
