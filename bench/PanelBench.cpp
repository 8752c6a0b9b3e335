// What the skin costs at launch: opening every panel and decoding the images that it first shows. Decoding every frame
// is measured too, since that is what the panels avoid.

#include "Bench.h"
#include "controls/DPanelZipResource.h"
#include "support/TestEnvironment.h"
#include "windowing/graphics/DBitmap.h"

#include <filesystem>

using namespace marrowfen;
using namespace marrowfen::bench;

namespace {

constexpr int kRuns = 5;

void DecodeFirstImages(DPanelResource& panel)
{
    DBitmap image;
    panel.LoadBackdrop(image, 1);
    for (int index = 0; index < panel.ControlCount(); ++index)
        for (const ImageKind kind : {ImageKind::Mask, ImageKind::Visual})
            if (panel.FrameCount(index, kind) > 0)
                panel.LoadFrame(index, kind, 0, image);
}

void DecodeAllFrames(DPanelResource& panel)
{
    for (int index = 0; index < panel.ControlCount(); ++index)
        for (const ImageKind kind : {ImageKind::Mask, ImageKind::Visual})
            panel.CacheFrames(index, kind);
}

double MillisecondsForAllPanels(void (*use)(DPanelResource&))
{
    return 1000 * MedianSecondsFor(kRuns, [&] {
               for (const auto& file :
                    std::filesystem::recursive_directory_iterator(test::BuildFolder() + "/Resources"))
                   if (file.path().extension() == ".zip")
                       use(*DPanelZipResource::Load(file.path()));
           });
}

} // namespace

int main()
{
    Report("panels_open_ms", MillisecondsForAllPanels([](DPanelResource&) {}));
    Report("panels_first_images_ms", MillisecondsForAllPanels(DecodeFirstImages));
    Report("panels_all_frames_ms", MillisecondsForAllPanels(DecodeAllFrames));
}
