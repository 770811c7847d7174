#pragma once
// The two fixed palettes and the fixed font of the preview images (`quendra --render-setup`),
// so every machine draws the same pictures whatever its theme. `ScopedPreviewLook` puts one on
// the whole application for its lifetime and gives the earlier look back afterwards.
#include <QFont>
#include <QPalette>

namespace quendra {

QPalette previewPalette(bool dark);

class ScopedPreviewLook {
public:
    explicit ScopedPreviewLook(bool dark);
    ~ScopedPreviewLook();
    ScopedPreviewLook(const ScopedPreviewLook&) = delete;
    ScopedPreviewLook& operator=(const ScopedPreviewLook&) = delete;

private:
    QPalette palette_;
    QFont font_;
};

}  // namespace quendra
