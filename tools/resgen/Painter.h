#pragma once

#include "Manifest.h"
#include "MaterialIcons.h"

#include <QImage>
#include <QString>

// Draws one manifest entry into an image of the entry's size.
//   icon <name> <colour> [bg=<colour>] [shape=circle|round|rect] [fill=<0..1>]
//   fill <colour> [radius=<px>]
//   gradient <top colour> <bottom colour> [radius=<px>]
//   text "<text>" <colour> [bg=<colour>] [px=<font px>] [radius=<px>]
//   emoji <character>
//   spinner <colour>: an animated GIF (GifWriter), not drawn here
//   art <login-background|update-background|app-icon> [args]
//   art guide-page "<title>" "<text>": a guide page's card
class Painter
{
public:
    explicit Painter(const MaterialIcons& icons);
    bool Draw(const ManifestEntry& entry, QImage* image, QString* error) const;

private:
    bool DrawIcon(const ManifestEntry& entry, QImage* image, QString* error) const;
    bool DrawArt(const ManifestEntry& entry, QImage* image, QString* error) const;
    void DrawLoginBackground(QImage* image) const;
    void DrawUpdateBackground(QImage* image) const;
    void DrawAppIcon(QImage* image) const;
    bool DrawGuidePage(const ManifestEntry& entry, QImage* image, QString* error) const;
    void DrawGlyph(QImage* image, const QString& glyph, const QColor& colour, double fill) const;

    const MaterialIcons& m_icons;
};
