// Who made a layer and what it looks like. In a Jamlace session the icon is always its original creator's picture.

#include "riffs/layers/DRiffLayerBay.h"

#include "foundation/StringUtilities.h"
#include "foundation/UserAccount.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DCollaboration.h"

namespace marrowfen {

/// Listed once: a song has hundreds of strips, and the icons ship with the program.
const std::vector<std::string>& DRiffLayerBay::StockIcons()
{
    static const std::vector<std::string> icons = [] {
        std::vector<std::string> paths;
        DPath::Glob(GetResourcesFolder() + "LayerIcons/*.png", paths);
        for (std::string& path : paths)
            path = FileNameOf(path);
        return paths;
    }();
    return icons;
}

void DRiffLayerBay::BuildIdentity()
{
    const bool inSession = DCollaboration::IsSessionActive();
    const std::string creator = inSession ? kUnknownUser : DCollaboration::LocalAccountName();
    mTitle = MakeChild<DControlStringNode>("title", Name());
    mIcon = MakeChild<DControlStringNode>("icon", inSession ? kUnknownUser : kDefaultIcon);
    mCreator = MakeChild<DControlStringNode>("creator", creator);
    mOriginalCreator = MakeChild<DControlStringNode>("originalcreator", creator);
    for (DControlStringNode* name : {mTitle, mCreator, mOriginalCreator})
        name->LimitLength(kLongestName);
    if (!inSession)
        mIcon->SetChoices(StockIcons());
}

void DRiffLayerBay::SetTitle(const std::string& title)
{
    mTitle->SetValue(title);
    ReplaceRemoteIcon();
}

std::string DRiffLayerBay::GetCreator()
{
    if (mCreator->Equals(kUnknownUser)) {
        const std::string pictured = UserNameFromIconReference(mIcon->GetValue());
        SetCreator(pictured == kUnknownUser ? DCollaboration::LocalAccountName() : pictured);
    }
    return mCreator->GetValue();
}

std::string DRiffLayerBay::GetOriginalCreator()
{
    if (FillOriginalCreator() && !DCollaboration::IsSessionActive())
        SetUserIcon(mOriginalCreator->GetValue());
    return mOriginalCreator->GetValue();
}

/// False when it was known already.
bool DRiffLayerBay::FillOriginalCreator()
{
    if (!mOriginalCreator->Equals(kUnknownUser))
        return false;
    const std::string pictured = UserNameFromIconReference(mIcon->GetValue());
    SetOriginalCreator(pictured == kUnknownUser ? GetCreator() : pictured);
    return true;
}

void DRiffLayerBay::SetUserIcon(const std::string& userName)
{
    mIcon->SetValue(kUserIconPrefix + userName);
}

/// An address would tie the song to one web host, so only the user's name is kept.
void DRiffLayerBay::NormaliseIcon()
{
    if (const std::string icon = mIcon->GetValue(); IsRemotePath(icon))
        mIcon->SetValue(UserIconPathFromUrl(icon));
}

void DRiffLayerBay::ReplaceRemoteIcon()
{
    if (!DCollaboration::IsSessionActive() && IsRemotePath(mIcon->GetValue()))
        mIcon->SetValue(kDefaultIcon);
}

void DRiffLayerBay::SettleIdentity()
{
    NormaliseIcon();
    GetCreator();
    FillOriginalCreator();
    if (DCollaboration::IsSessionActive())
        SetUserIcon(GetOriginalCreator());
    else
        SetCreator(DCollaboration::LocalAccountName());
}

} // namespace marrowfen
