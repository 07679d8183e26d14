/*
 * Forwards drawing calls to a software renderer while logging the solid rectangle fills among
 * them. It mirrors the renderer's clip, origin and fill, because the log needs them in image
 * coordinates; each override that changes one of these must update both sides. Saved states and
 * transparency layers share one stack, so they have to be closed in the reverse order of opening.
 * After painting, rectangleFills() returns the log in drawing order.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace vexa::test
{

// A graphics context that draws into an image as the software renderer does
// and counts the pixels each fill covers inside the clip, so a test can tell
// an area painted once from one painted over again. Follows the clip itself,
// with integer origins only (the table's paint has no other transform).
class FillCounter : public juce::LowLevelGraphicsContext
{
public:
    // A rectangle filled with a solid colour, as it landed inside the clip.
    struct Fill
    {
        // The box around what was left of the fill. It can be larger than the pixel count: a 10 by
        // 10 fill with a 4 by 4 hole in the clip has a 10 by 10 box but 84 pixels.
        juce::Rectangle<int> bounds;
        juce::int64 pixels;
        juce::Colour colour;
    };

    explicit FillCounter (const juce::Image& target)
        : inner (target),
          clip (target.getBounds())
    {
    }

    // Each rectangle fill of a visible colour, with the pixels it covered
    // inside the clip (a pixel filled twice counts twice over the fills).
    std::vector<Fill> rectangleFills() const
    {
        std::vector<Fill> out;
        for (const auto& fill : fills)
            out.push_back ({ fill.region.getBounds(), fill.pixels, fill.colour });
        return out;
    }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        // Origins are relative to the current one and add up: (5, 0) followed by (3, 2) gives (8,
        // 2). The renderer accumulates for itself, so it receives only the step.
        origin += o;
        inner.setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        // Checked in debug builds only. The mirrored clip is made of upright integer rectangles
        // and could not follow a scale or rotation.
        jassert (t.isOnlyTranslation());
        origin += juce::Point<float> (t.getTranslationX(), t.getTranslationY()).roundToInt();
        inner.addTransform (t);
    }
    float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }

    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        // Callers pass rectangles relative to the origin, while the clip is kept in image
        // coordinates. With origin (10, 20), a rectangle at (0, 0) clips at (10, 20).
        clip.clipTo (r + origin);
        return inner.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& list) override
    {
        // A copy is shifted, since the renderer needs the list in the caller's coordinates.
        auto moved = list;
        moved.offsetAll (origin);
        clip.clipTo (moved);
        return inner.clipToRectangleList (list);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override
    {
        // Cutting a hole can split the clip into several rectangles, which is why it is a list.
        clip.subtract (r + origin);
        inner.excludeClipRectangle (r);
    }
    void clipToPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The mirrored clip narrows to the path's bounding box, not its outline, so later counts
        // are upper bounds: a circle 10 px across still admits 100 pixels.
        clip.clipTo (path.getBoundsTransformed (t).getSmallestIntegerContainer() + origin);
        inner.clipToPath (path, t);
    }
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t) override
    {
        clip.clipTo (image.getBounds().toFloat().transformedBy (t).getSmallestIntegerContainer() + origin);
        inner.clipToImageAlpha (image, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }

    void saveState() override
    {
        saved.push_back ({ clip, origin, fill });
        inner.saveState();
    }
    void restoreState() override
    {
        restore();
        inner.restoreState();
    }
    void beginTransparencyLayer (float opacity) override
    {
        // Ending a layer restores the state as restoreState() does, so beginning one must push an
        // entry too.
        saved.push_back ({ clip, origin, fill });
        inner.beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        restore();
        inner.endTransparencyLayer();
    }

    void setFill (const juce::FillType& f) override
    {
        fill = f;
        inner.setFill (f);
    }
    void setOpacity (float opacity) override
    {
        // The opacity is kept in the mirrored fill as well, so a colour faded to zero is
        // recognised as invisible and not logged.
        fill.setOpacity (opacity);
        inner.setOpacity (opacity);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        count (r);
        inner.fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        // Rounded outwards, so partly covered pixels count whole: x from 0.5 to 10.5 becomes 0 to
        // 11.
        count (r.getSmallestIntegerContainer());
        inner.fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // Each rectangle is logged separately, so an overlap within the list counts twice.
        for (const auto& r : list)
            count (r.getSmallestIntegerContainer());
        inner.fillRectList (list);
    }
    // Paths, images, lines and text are drawn but never logged.
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override { inner.fillPath (path, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override { inner.drawImage (image, t); }
    void drawLine (const juce::Line<float>& line) override { inner.drawLine (line); }
    void setFont (const juce::Font& font) override { inner.setFont (font); }
    const juce::Font& getFont() override { return inner.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { inner.drawGlyph (glyph, t); }
    bool drawTextLayout (const juce::AttributedString& text, const juce::Rectangle<float>& area) override
    {
        return inner.drawTextLayout (text, area);
    }

private:
    struct State
    {
        juce::RectangleList<int> clip;
        juce::Point<int> origin;
        juce::FillType fill;
    };
    struct CountedFill
    {
        juce::RectangleList<int> region;
        juce::int64 pixels;
        juce::Colour colour;
    };

    static juce::int64 areaOf (const juce::RectangleList<int>& list)
    {
        juce::int64 total = 0;
        // The sum equals the covered area because the rectangles of the clipped region do not
        // overlap. The cast comes before the multiplication to keep large areas from overflowing
        // int.
        for (const auto& r : list)
            total += (juce::int64) r.getWidth() * r.getHeight();
        return total;
    }

    void restore()
    {
        // With nothing saved, the current state stays as it is.
        if (saved.empty())
            return;
        clip = saved.back().clip;
        origin = saved.back().origin;
        fill = saved.back().fill;
        saved.pop_back();
    }

    void count (juce::Rectangle<int> r)
    {
        // Gradients, image fills and invisible colours are left out of the log.
        if (fill.isInvisible() || ! fill.isColour())
            return;
        juce::RectangleList<int> region;
        // With a 20 by 20 clip at (0, 0) and origin (10, 0), a 15 by 5 fill at (0, 0) lands at x =
        // 10 and keeps 10 by 5, so 50 pixels are logged. A fill entirely outside the clip leaves
        // no entry.
        clip.getIntersectionWith (r + origin, region);
        if (const auto pixels = areaOf (region); pixels > 0)
            fills.push_back ({ std::move (region), pixels, fill.colour });
    }

    juce::LowLevelGraphicsSoftwareRenderer inner;
    juce::RectangleList<int> clip;
    juce::Point<int> origin;
    juce::FillType fill;
    std::vector<State> saved;
    std::vector<CountedFill> fills;
};

} // namespace vexa::test
