#pragma once

#include "network/ServiceSettings.h"
#include "windowing/dialogs/DGenericDialog.h"

#include <optional>

namespace marrowfen {

/// Asks for the Jamlace account.
class DSignInDialog final : public DGenericDialog {
public:
    explicit DSignInDialog(const std::string& userName);

    /// Nothing unless the user has confirmed.
    const std::optional<Credentials>& Account() const { return mAccount; }

    void HandleCommand(DCommandId command) override;

private:
    std::optional<Credentials> mAccount;
};

} // namespace marrowfen
