#include <ovelui/picture_cache.h>

#include <map>
#include <mutex>
#include <utility>

namespace ovelui {

namespace {

struct KeptPictures {
    std::mutex lock;
    bool keep = false;
    std::map<std::pair<HINSTANCE, UINT>, PicturePtr> pictures;  // null: missing or undecodable
};

KeptPictures& Kept() {
    static KeptPictures kept;
    return kept;
}

}  // namespace

PicturePtr DecodeStream(IStream* stream) {
    PicturePtr picture(Gdiplus::Image::FromStream(stream));
    if (picture && picture->GetLastStatus() != Gdiplus::Ok) picture.reset();
    return picture;
}

void KeepDecodedPictures(bool keep) {
    KeptPictures& kept = Kept();
    std::map<std::pair<HINSTANCE, UINT>, PicturePtr> freed;
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.keep = keep;
    if (!keep) freed.swap(kept.pictures);
}

PicturePtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode) {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.keep) return decode(module, id);
    auto found = kept.pictures.find({module, id});
    if (found == kept.pictures.end())
        found = kept.pictures.emplace(std::make_pair(module, id), decode(module, id)).first;
    if (!found->second) return nullptr;
    PicturePtr copy(found->second->Clone());
    if (copy && copy->GetLastStatus() == Gdiplus::Ok) return copy;
    return decode(module, id);  // no copy could be made: decoded as without keeping
}

}  // namespace ovelui
