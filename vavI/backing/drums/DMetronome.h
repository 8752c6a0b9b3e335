#pragma once

#include "backing/drums/DDrummer.h"

namespace marrowfen {

/// The metronome of a riff: a drummer whose groove is the click and whose fill is the accent on each bar's first beat.
/// Its beats are notes of the time signature's denominator. Connect "output0" and "output1".
class DMetronome : public DDrummer {
public:
    explicit DMetronome(std::string_view name);
    ~DMetronome() override;

    /// The choice of sound.
    DControlStringNode& PartNode() const { return *mPart; }

    /// For the drum loader's thread.
    void LoadPart(const DMessagePtr& part);

    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void PowerChanged(bool on) override;

    void TempoChanged(int64_t tempo) override;
    void TimeSignatureChanged(int64_t numerator, int64_t denominator) override;
    void TransportStopped() override;

protected:
    void UpdateBeat(const DTransportNode& transport, uint32_t ticks) override;
    double TickRate() const override;

private:
    /// The audio thread hears of the choice, and only sends the loader a message that is built once.
    void ChoosePart();
    /// For the loader: reads and loads the sound that is chosen by now.
    void LoadChosenPart();
    void RestartClicks();

    DControlStringNode* mPart;
    DControlStringNode* mTempoLight;
    /// The accent of beat 0 is due. Once the riff loops, the end of each pass starts the next one's.
    bool mFirstBeat = true;
    std::atomic<bool> mPartDue = false;
    const DMessagePtr mLoadChosenPart;
};

} // namespace marrowfen
