#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

enum class DMixFormat { Wav16 = 1, WavFloat, OggHighQuality, OggLowQuality, NewRiff };

/// Asks what a song is to be mixed down to.
class DMixDialog : public DGenericDialog {
public:
    static constexpr int kFormatChoice = 5;

    DMixDialog();

    /// Yes, Help or Cancel.
    DDialogResult Result() const { return mResult; }
    DMixFormat Format() const { return mFormat; }

    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    DDialogResult mResult = DDialogResult::Cancel;
    DMixFormat mFormat = DMixFormat::Wav16;
};

} // namespace marrowfen
