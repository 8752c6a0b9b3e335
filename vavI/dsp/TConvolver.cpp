/*
 * Convolves by multiplying spectra. The impulse's spectrum is fixed at creation; Process cuts the
 * input into pieces that fit into the transform beside the saved past, and ProcessRange
 * transforms, multiplies and transforms back. The saved samples link each piece to the one before,
 * so blocks must arrive in signal order, and each signal needs its own convolver.
 */
#include "dsp/TConvolver.h"

#include "dsp/SharedImpulseSpectra.h"
#include "dsp/TPartitionedConvolver.h"

#include <algorithm>
#include <bit>

namespace TDSP {

std::unique_ptr<TConvolver> TConvolver::Create(const TBuffer& impulse, unsigned blockSize, unsigned partitionSize,
                                               const std::string& name)
{
    if (impulse.GetSize() < blockSize)
        return std::make_unique<TConvolver>(impulse, blockSize, name);
    return std::make_unique<TPartitionedConvolver>(impulse, blockSize, partitionSize, name);
}

TConvolver::TConvolver(const std::string& name) : TDSPObject(name) {}

// The bit width is the exponent of the first power of two above block plus impulse: 512 and 300
// make 812, which gives 10, for 1024. The transform is made first because the other members take
// their sizes from it.
TConvolver::TConvolver(const TBuffer& impulse, unsigned blockSize, const std::string& name)
    : TDSPObject(name),
      mFft(TFourierTransform::Create(std::bit_width(std::max(blockSize + impulse.GetSize(), 1u)), "fft")),
      mImpulseSpectrum(SharedImpulseSpectra<TComplexBuffer>::Get(
          impulse, mFft->GetSize(), [&] { return TransformImpulse(*mFft, impulse, 0, impulse.GetSize()); })),
      mSpectrum(TComplexBuffer::Create(mFft->GetBinCount(), impulse.GetSampleRate(), "mComplexTemp")),
      mWork(TBuffer::Create(mFft->GetSize(), impulse.GetSampleRate(), "mTemp")),
      mSaved(TBuffer::Create(impulse.GetSize(), impulse.GetSampleRate(), "mSaved"))
{
}

std::unique_ptr<TComplexBuffer> TConvolver::TransformImpulse(TFourierTransform& fft, const TBuffer& impulse,
                                                             unsigned first, unsigned end)
{
    TBuffer padded(fft.GetSize(), impulse.GetSampleRate(), "tempBuffer");
    padded.CopyRange(impulse, first, end, 0);
    // Without this factor the convolution would come out too small by the transform size.
    padded.Scale(static_cast<float>(fft.GetSize()));
    auto spectrum = TComplexBuffer::Create(fft.GetBinCount(), impulse.GetSampleRate(), "mImpulse");
    fft.Forward(padded, *spectrum);
    return spectrum;
}

void TConvolver::Process(const TBuffer& input, TBuffer& output)
{
    // A transform of 1024 and an impulse of 300 leave room for 724 new samples, so an input of
    // 1000 runs as 724 and 276.
    const unsigned room = mWork->GetSize() - mSaved->GetSize();
    for (unsigned offset = 0; offset < input.GetSize(); offset += room)
        ProcessRange(input, output, offset, std::min(room, input.GetSize() - offset));
}

// With the saved samples ahead of it, the new input's stretch of the circular convolution holds nothing wrapped.
void TConvolver::ProcessRange(const TBuffer& input, TBuffer& output, unsigned offset, unsigned frames)
{
    const unsigned size = mWork->GetSize();
    const unsigned saved = mSaved->GetSize();
    // The new samples end the work buffer, the saved ones lie right before them, and zeros fill
    // the front. With 1024, 300 saved and 276 new, the zeros end at 448 and the input starts at
    // 748.
    const unsigned start = size - frames;
    mWork->ClearRange(0, start - saved);
    mWork->CopyRange(*mSaved, 0, saved, start - saved);
    mWork->CopyRange(input, offset, offset + frames, start);
    // Must come before the inverse transform overwrites the work buffer. Reading from there and
    // not from the input also covers pieces shorter than the impulse: after 100 new samples, 200
    // of the 300 saved are older ones.
    mSaved->CopyRange(*mWork, size - saved, size, 0);

    mFft->Forward(*mWork, *mSpectrum);
    mSpectrum->MultiplyInPlace(*mImpulseSpectrum);
    mFft->Inverse(*mSpectrum, *mWork);
    // The output is written only after this piece's input was copied, which lets both be one
    // buffer.
    output.CopyRange(*mWork, start, size, offset);
}

} // namespace TDSP
