#pragma once
// The drawing surface a container hands the control when it draws it without activating it.
namespace nvxsock {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class StockBrush { White };

class Painter {
public:
    virtual ~Painter() = default;
    virtual void FillRect(const Rect& bounds, StockBrush brush) = 0;
    // An ellipse inscribed in the bounds, with the current pen and brush.
    virtual void Ellipse(const Rect& bounds) = 0;
};

}  // namespace nvxsock
