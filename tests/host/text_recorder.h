#pragma once
// A paint device that keeps the texts drawn on it, each with the part of it
// the painter's clip lets show, so a test sees what a user reads; and the
// lines drawn (gridlines among them).

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <memory>
#include <vector>

namespace host_test {

struct DrawnText {
    QString text;
    double left = 0;   // where the text starts and ends, in the painter's coordinates
    double right = 0;
    QRectF clip;  // the painter's clip then (empty when none)
    // The whole text shows: no part of it lies outside the clip.
    bool whole() const { return clip.isEmpty() || (left >= clip.left() - 0.5 && right <= clip.right() + 0.5); }
};

class TextRecorder final : public QPaintDevice {
public:
    TextRecorder(int width, int height, int dpi = 96) : width_(width), height_(height), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return engine_.get(); }
    const std::vector<DrawnText>& texts() const { return engine_->texts; }
    const std::vector<QLineF>& lines() const { return engine_->lines; }
    // The pen colour of each line, in the same order.
    const std::vector<QColor>& line_colors() const { return engine_->line_colors; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        case PdmWidthMM: return int(width_ * 25.4 / dpi_);
        case PdmHeightMM: return int(height_ * 25.4 / dpi_);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi_;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & QPaintEngine::DirtyPen) pen = state.pen().color();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawLines(const QLineF* drawn, int count) override {
            lines.insert(lines.end(), drawn, drawn + count);
            line_colors.insert(line_colors.end(), std::size_t(count), pen);
        }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            QPainter* p = painter();
            texts.push_back({item.text(), at.x(), at.x() + item.width(),
                             p->hasClipping() ? p->clipBoundingRect() : QRectF()});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<DrawnText> texts;
        std::vector<QLineF> lines;
        std::vector<QColor> line_colors;
        QColor pen;
    };
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
    int width_;
    int height_;
    int dpi_;
};

}  // namespace host_test
