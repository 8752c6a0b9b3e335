/*
 * Reaches a dialog's controls by number and reads or changes them through the platform window.
 * `FindControl` gives null both for an unknown number and while there is no window, so the methods
 * built on it test one pointer and fall back on a neutral answer. What is set here belongs to the
 * window, so it lasts only until the dialog closes.
 */
#include "windowing/dialogs/DGenericDialog.h"

#include "windowing/platform/DPlatformDialog.h"

namespace marrowfen {

DPlatformControl* DGenericDialog::FindControl(int number) const
{
    return mWindow ? mWindow->FindControl(number) : nullptr;
}

void DGenericDialog::SetText(int number, const std::string& text)
{
    if (DPlatformControl* control = FindControl(number)) {
        control->SetText(text);
        // `mWindow` needs no test here, as a control is found only while the window exists.
        mWindow->Refit();
    }
}

std::string DGenericDialog::GetText(int number) const
{
    const DPlatformControl* control = FindControl(number);
    return control ? control->GetText() : std::string();
}

void DGenericDialog::SetValue(int number, int value)
{
    if (DPlatformControl* control = FindControl(number))
        control->SetValue(value);
}

int DGenericDialog::GetValue(int number) const
{
    const DPlatformControl* control = FindControl(number);
    return control ? control->GetValue() : -1;
}

void DGenericDialog::SetItems(int number, const std::vector<std::string>& items)
{
    if (DPlatformControl* control = FindControl(number))
        control->SetItems(items);
}

std::vector<std::string> DGenericDialog::GetItems(int number) const
{
    const DPlatformControl* control = FindControl(number);
    return control ? control->GetItems() : std::vector<std::string>();
}

void DGenericDialog::AddMenuItem(int number, const std::string& text)
{
    // The choice is read before the items are replaced and put back afterwards. Adding at the end
    // moves no earlier item, so the old index still fits.
    const int chosen = GetValue(number);
    std::vector<std::string> items = GetItems(number);
    items.push_back(text);
    SetItems(number, items);
    SetValue(number, chosen);
}

void DGenericDialog::RemoveMenuItem(int number, int item)
{
    const int chosen = GetValue(number);
    std::vector<std::string> items = GetItems(number);
    // This also ends the call for a closed dialog, whose list comes back empty.
    if (item < 1 || item > std::ssize(items))
        return;
    items.erase(items.begin() + (item - 1));
    SetItems(number, items);
    // `chosen` counts from 0 and `item` from 1, so `chosen >= item` means that the chosen entry
    // stood after the removed one. With index 2 chosen, removing item 2 (index 1) gives 1, the
    // same entry in its new place. A -1 stays -1.
    SetValue(number, chosen >= item ? chosen - 1 : chosen);
}

void DGenericDialog::EnableControl(int number)
{
    if (DPlatformControl* control = FindControl(number))
        control->SetEnabled(true);
}

void DGenericDialog::DisableControl(int number)
{
    if (DPlatformControl* control = FindControl(number))
        control->SetEnabled(false);
}

bool DGenericDialog::IsControlEnabled(int number) const
{
    const DPlatformControl* control = FindControl(number);
    return control && control->IsEnabled();
}

void DGenericDialog::HideControl(int number)
{
    if (DPlatformControl* control = FindControl(number)) {
        control->Hide();
        mWindow->Refit();
    }
}

DRect DGenericDialog::GetBounds() const
{
    return mWindow ? mWindow->GetScreenBounds() : DRect{};
}

DRect DGenericDialog::GetControlBounds(int number) const
{
    const DPlatformControl* control = FindControl(number);
    return control ? control->GetScreenBounds() : DRect{};
}

DRect DGenericDialog::GetButtonBounds(DCommandId command) const
{
    // The search goes by command, so it also finds buttons that were given no number.
    const DPlatformControl* button = mWindow ? mWindow->FindButton(command) : nullptr;
    return button ? button->GetScreenBounds() : DRect{};
}

} // namespace marrowfen
