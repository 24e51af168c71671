// Temporary definitions until the real ones land.
#include <cxxabi.h>
#include <typeinfo>
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// Defines the out-of-line members of the touch, responder, layer, view, window, controller, label,
// image view, control, button, alert and gesture classes with minimal behaviour. Touch handling
// passes along the next-responder chain, which runs from a view to its superview and stops at a
// controller. A view stores only its centre and bounds and derives its frame from them, and a
// layer reads and writes position, bounds, opacity and clipping through its owning view. Animation
// calls run their change block at once and report it as finished, so callers always see final
// state. Coordinate conversion is the identity, hit testing finds nothing, and many queries return
// fixed answers such as false, null, zero or empty.
struct View::Private {};
struct Window::Compositor {};

// A null view gives the stored location as is; otherwise the point goes through convertPointFrom
// from nullptr, which below returns its input, so both branches give the same point.
Point Touch::locationInView(const View* v) const { return v ? v->convertPointFrom(mLocation, nullptr) : mLocation; }
Point Touch::previousLocationInView(const View* v) const { return v ? v->convertPointFrom(mPrevious, nullptr) : mPrevious; }
// The touch holds its view weakly, so this returns null once the view is gone; the raw pointer is
// not owned and stays valid only while some other owner keeps the view alive.
View* Touch::view() const { return mView.lock().get(); }
std::vector<Touch*> Event::touchesForView(const View* v) const { return {}; }
// Each phase passes the same touches and event to the next responder, and ends quietly when the
// chain runs out.
void Responder::touchesBegan(const std::vector<Touch*>& t, Event* e) { if (auto n = nextResponder()) n->touchesBegan(t, e); }
void Responder::touchesMoved(const std::vector<Touch*>& t, Event* e) { if (auto n = nextResponder()) n->touchesMoved(t, e); }
void Responder::touchesEnded(const std::vector<Touch*>& t, Event* e) { if (auto n = nextResponder()) n->touchesEnded(t, e); }
void Responder::touchesCancelled(const std::vector<Touch*>& t, Event* e) { if (auto n = nextResponder()) n->touchesCancelled(t, e); }
// A responder never becomes first responder, and resigning always reports success.
bool Responder::becomeFirstResponder() { return false; }
bool Responder::resignFirstResponder() { return true; }
bool Responder::isFirstResponder() const { return false; }

// Every curve maps to the linear function, whose evaluate returns its input, so t = 0.3 gives 0.3.
TimingFunction TimingFunction::forCurve(AnimationCurve) { return linear(); }
double TimingFunction::evaluate(double t) const { return t; }
bool LayerAnimation::valueAt(double, const AnimValue&, AnimValue&) const { return false; }
double LayerAnimation::activeDuration() const { return duration; }
// Interpolation ignores time and returns the model value unchanged.
AnimValue BasicAnimation::interpolate(double, const AnimValue& m) const { return m; }
AnimValue KeyframeAnimation::interpolate(double, const AnimValue& m) const { return m; }

void Layer::setTransform(const Transform3D& t) { mTransform = t; }
void Layer::setAnchorPoint(Point p) { mAnchor = p; }
// The layer has no storage of its own for geometry, opacity or clipping; these read and write the
// owning view, so mView must be non-null, and setting the layer position moves the view's centre.
Point Layer::position() const { return mView->center(); }
void Layer::setPosition(Point p) { mView->setCenter(p); }
Rect Layer::bounds() const { return mView->bounds(); }
Rect Layer::frame() const { return mView->frame(); }
double Layer::opacity() const { return mView->alpha(); }
void Layer::setOpacity(double o) { mView->setAlpha(o); }
bool Layer::masksToBounds() const { return mView->clipsToBounds(); }
void Layer::setMasksToBounds(bool m) { mView->setClipsToBounds(m); }
void Layer::setShadowColor(const Color& c) { mShadowColor = c; }
void Layer::setShadowOffset(Size s) { mShadowOffset = s; }
void Layer::setShadowRadius(double r) { mShadowRadius = r; }
void Layer::setShadowOpacity(double o) { mShadowOpacity = o; }
void Layer::setCornerRadius(double r) { mCornerRadius = r; }
void Layer::setBorderWidth(double w) { mBorderWidth = w; }
void Layer::setBorderColor(const Color& c) { mBorderColor = c; }
void Layer::setMask(ImagePtr image, const Rect& frame) { mMask = image; mMaskFrame = frame; }
void Layer::setContents(ImagePtr image) { mContents = image; }
// Key-path reads always give 0 and writes are dropped.
double Layer::valueForKeyPath(const std::string&) const { return 0; }
void Layer::setValueForKeyPath(const std::string&, double) {}
// Added animations are discarded, so lookups find none and the key list stays empty.
void Layer::addAnimation(std::shared_ptr<LayerAnimation>, const std::string&) {}
void Layer::removeAnimation(const std::string&) {}
void Layer::removeAllAnimations() {}
LayerAnimation* Layer::animationForKey(const std::string&) const { return nullptr; }
std::vector<std::string> Layer::animationKeys() const { return {}; }
// Presentation values are the model values, because nothing is ever in flight.
Transform3D Layer::presentationTransform() const { return mTransform; }
double Layer::presentationOpacity() const { return opacity(); }
Point Layer::presentationPosition() const { return position(); }
bool Layer::animatedValue(const std::string&, double, double, double&) const { return false; }
bool Layer::animatedPoint(const std::string&, double, Point, Point&) const { return false; }

View::View() = default;
View::~View() = default;
bool View::initWithFrame(const Rect& f) { setFrame(f); return true; }
// Uses the dynamic type of the object; __cxa_demangle returns a malloc'd buffer, or null if it
// fails, in which case the raw type name is used, and free accepts null.
std::string View::className() const {
    int st = 0;
    char* n = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &st);
    std::string s = n ? n : typeid(*this).name();
    free(n);
    return s;
}
// The frame is built from the centre and the bounds size, ignoring the bounds origin and the
// transform: centre (50,40) with a 20x10 bounds gives frame (40,35,20,10).
Rect View::frame() const { return Rect(mCenter.x - mBounds.width() / 2, mCenter.y - mBounds.height() / 2, mBounds.width(), mBounds.height()); }
// Keeps the bounds origin and sets only its size, then moves the centre: frame (0,0,100,50) gives
// centre (50,25).
void View::setFrame(const Rect& f) { mBounds.size = f.size; mCenter = f.center(); }
// Replaces the bounds origin as well, but does not move the centre, so the frame resizes around
// the same point.
void View::setBounds(const Rect& b) { mBounds = b; }
void View::setCenter(Point c) { mCenter = c; }
// The 2D transform is kept on the layer as a 3D transform, and presentationTransform reads it back
// from there.
void View::setTransform(const AffineTransform& t) { mLayer.setTransform(Transform3D::fromAffine(t)); }
void View::setAlpha(double a) { mAlpha = a; }
void View::setHidden(bool h) { mHidden = h; }
void View::setClipsToBounds(bool c) { mClips = c; }
void View::setBackgroundColor(const Color& c) { mBackground = c; }
void View::setContentMode(ContentMode m) { mContentMode = m; }
double View::contentScaleFactor() const { return 2; }
// Only the view's own tag is checked; subviews are not searched.
View* View::viewWithTag(int t) { return mTag == t ? this : nullptr; }
Window* View::window() const { return mWindow; }
// Appends, sets the back pointer and then runs the didAddSubview hook. The view is not taken out
// of an earlier superview and its window is not set, so adding it twice stores it twice.
void View::addSubview(const ViewPtr& v) { mSubviews.push_back(v); v->mSuperview = this; didAddSubview(v.get()); }
// The index and sibling arguments are ignored; each insert appends like addSubview.
void View::insertSubview(const ViewPtr& v, long) { addSubview(v); }
void View::insertSubviewBelow(const ViewPtr& v, const View*) { addSubview(v); }
void View::insertSubviewAbove(const ViewPtr& v, const View*) { addSubview(v); }
void View::bringSubviewToFront(const View*) {}
void View::sendSubviewToBack(const View*) {}
void View::exchangeSubviewAtIndex(long, long) {}
// Reordering and removal do nothing, so the subview list only grows.
void View::removeFromSuperview() {}
// True only for the view itself; ancestors are not walked.
bool View::isDescendantOfView(const View* v) const { return v == this; }
long View::indexOfSubview(const View*) const { return -1; }
void View::setNeedsLayout() { mNeedsLayout = true; }
// The flag is cleared before layoutSubviews runs, so a setNeedsLayout made during layout stays set
// for the next call.
void View::layoutIfNeeded() { if (mNeedsLayout) { mNeedsLayout = false; layoutSubviews(); } }
// Keeps the bounds origin and the centre, so the frame grows or shrinks around the centre.
void View::sizeToFit() { auto s = sizeThatFits(mBounds.size); setBounds(Rect(mBounds.origin, s)); }
void View::setNeedsDisplay() { mNeedsDisplay = true; }
// The rect is ignored and the whole view is marked for redraw.
void View::setNeedsDisplayInRect(const Rect&) { mNeedsDisplay = true; }
bool View::hasCustomDrawing() const { return false; }
Point View::convertPoint(Point p, const View*) const { return p; }
Point View::convertPointFrom(Point p, const View*) const { return p; }
Rect View::convertRect(const Rect& r, const View*) const { return r; }
Rect View::convertRectFrom(const Rect& r, const View*) const { return r; }
// Tests against the full bounds, including its origin.
bool View::pointInside(Point p, const Event*) const { return mBounds.contains(p); }
View* View::hitTest(Point, const Event*) { return nullptr; }
Responder* View::nextResponder() const { return mSuperview; }
// Needs a window and the view not hidden; alpha and hidden ancestors are not considered.
bool View::isVisibleInWindow() const { return mWindow && !mHidden; }
Rect View::presentationFrame() const { return frame(); }
Rect View::presentationBounds() const { return bounds(); }
Point View::presentationCenter() const { return center(); }
double View::presentationAlpha() const { return alpha(); }
Transform3D View::presentationTransform() const { return mLayer.transform(); }
Color View::presentationBackgroundColor() const { return mBackground; }
void View::beginAnimations(const std::string&, void*) {}
void View::commitAnimations() {}
void View::setAnimationDuration(double) {}
void View::setAnimationDelay(double) {}
void View::setAnimationCurve(AnimationCurve) {}
void View::setAnimationBeginsFromCurrentState(bool) {}
void View::setAnimationRepeatCount(double) {}
void View::setAnimationRepeatAutoreverses(bool) {}
void View::setAnimationDelegate(std::shared_ptr<void>) {}
void View::setAnimationWillStartHandler(std::function<void(const std::string&, void*)>) {}
void View::setAnimationDidStopHandler(std::function<void(const std::string&, bool, void*)>) {}
void View::setAnimationTransition(AnimationTransition, View*, bool) {}
void View::setAnimationsEnabled(bool) {}
bool View::areAnimationsEnabled() { return true; }
// Duration, delay and options are ignored. The change block runs immediately, then completion gets
// true; either callback may be empty.
void View::animate(double, double, unsigned, std::function<void()> c, std::function<void(bool)> done) { if (c) c(); if (done) done(true); }
void View::animate(double d, std::function<void()> c, std::function<void(bool)> done) { animate(d, 0, 0, c, done); }
void View::transition(View*, AnimationTransition, double d, std::function<void()> c, std::function<void(bool)> done) { animate(d, 0, 0, c, done); }
// The block runs with no check, so an empty function makes std::function throw bad_function_call.
void View::performWithoutAnimation(const std::function<void()>& c) { c(); }
bool View::anyAnimationRunning() { return false; }
void View::markNeedsComposite() {}

Rect Screen::applicationFrame() const { return mBounds; }
// A function-local static, so every caller shares one screen that is created on the first call.
Screen& Screen::main() { static Screen s; return s; }
Window::Window() = default;
Window::~Window() = default;
bool Window::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
void Window::makeKeyAndVisible() {}
void Window::makeKeyWindow() {}
bool Window::isKeyWindow() const { return false; }
Window* Window::keyWindow() { return nullptr; }
// Stores the controller only; its view is not loaded or added to the window.
void Window::setRootViewController(std::shared_ptr<ViewController> vc) { mRoot = vc; }
void Window::sendTouch(TouchPhase, Point, double, int) {}
bool Window::sendText(const std::string&) { return false; }
bool Window::sendKey(const std::string&) { return false; }
// An overlay is an ordinary subview, so it goes through the same didAddSubview hook.
void Window::addOverlay(const ViewPtr& v) { addSubview(v); }
void Window::removeOverlay(const View*) {}
bool Window::needsComposite() const { return false; }
ImagePtr Window::render() { return nullptr; }
double Window::scale() const { return Screen::main().scale(); }
void Window::noteNeedsComposite() {}
void Window::noteDisplayAdded() {}
void Window::responderGone(Responder*) {}
void Window::didAddSubview(View*) {}
// Passes to View::hitTest, so a window hit test also finds nothing.
View* Window::hitTest(Point p, const Event* e) { return View::hitTest(p, e); }

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr v) { auto b = std::make_shared<BarButtonItem>(); b->customView = v; return b; }
std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& t, std::function<void()> a) { auto b = std::make_shared<BarButtonItem>(); b->title = t; b->action = a; return b; }
std::shared_ptr<NavigationItem> NavigationItem::withTitle(const std::string& t) { auto n = std::make_shared<NavigationItem>(); n->title = t; return n; }
ViewController::ViewController() = default;
ViewController::~ViewController() = default;
std::string ViewController::className() const { return "ViewController"; }
// The view loads lazily: the first call runs loadView and then viewDidLoad. If loadView leaves
// mView empty, every later call runs both again and returns null.
View* ViewController::view() { if (!mView) { loadView(); viewDidLoad(); } return mView.get(); }
// Calls view() first so the shared pointer it returns is loaded.
ViewPtr ViewController::viewPtr() { view(); return mView; }
void ViewController::setView(ViewPtr v) { mView = v; }
void ViewController::loadView() { mView = make<View>(Screen::main().applicationFrame()); }
void ViewController::setTitle(const std::string& t) { mTitle = t; }
// Created on first access with the title current at that time; later setTitle calls do not change
// it.
std::shared_ptr<NavigationItem> ViewController::navigationItem() { if (!mNavItem) mNavItem = NavigationItem::withTitle(mTitle); return mNavItem; }
NavigationController* ViewController::navigationController() const { return nullptr; }
// A presented controller is only held here, and dismissing it releases it.
void ViewController::presentModalViewController(std::shared_ptr<ViewController> vc, bool) { mModal = vc; }
void ViewController::dismissModalViewController(bool) { mModal.reset(); }
Responder* ViewController::nextResponder() const { return nullptr; }
void ViewController::beginAppearance(bool, bool) {}
void ViewController::endAppearance(bool) {}
Window* ViewController::responderWindow() const { return nullptr; }
bool NavigationBar::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> i, bool) { mItems.push_back(i); }
// Gives null on an empty stack; otherwise removes and returns the last item.
std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool) { if (mItems.empty()) return nullptr; auto i = mItems.back(); mItems.pop_back(); return i; }
void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool) { mItems = items; }
void NavigationBar::layoutSubviews() {}
void NavigationBar::drawRect(Canvas&, const Rect&) {}
bool NavigationController::initWithRootViewController(std::shared_ptr<ViewController> r) { mStack.push_back(r); return true; }
void NavigationController::loadView() { ViewController::loadView(); }
void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool) { mStack.push_back(vc); }
// The root is never popped: with stack [A,B] this returns B and leaves [A], and with only [A] it
// returns null.
std::shared_ptr<ViewController> NavigationController::popViewController(bool) { if (mStack.size() < 2) return nullptr; auto v = mStack.back(); mStack.pop_back(); return v; }
void NavigationController::popToRootViewController(bool) { while (mStack.size() > 1) mStack.pop_back(); }
NavigationBar* NavigationController::navigationBar() { return mBar.get(); }
void NavigationController::setNavigationBarHidden(bool h, bool) { mBarHidden = h; }
void NavigationController::viewWillAppear(bool) {}
void NavigationController::viewDidAppear(bool) {}
void NavigationController::viewWillDisappear(bool) {}
void NavigationController::viewDidDisappear(bool) {}

ImageView::~ImageView() = default;
bool ImageView::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
// The frame sits at the origin, sized to the image; a null image gives a zero size.
bool ImageView::initWithImage(ImagePtr i) { mImage = i; return initWithFrame(Rect(Point(), i ? i->size() : Size())); }
bool ImageView::initWithImageHighlighted(ImagePtr i, ImagePtr h) { mHighlightedImage = h; return initWithImage(i); }
void ImageView::setImage(ImagePtr i) { mImage = i; }
void ImageView::setHighlightedImage(ImagePtr i) { mHighlightedImage = i; }
void ImageView::setHighlighted(bool h) { mHighlighted = h; }
// The normal image is shown whatever the highlighted flag says.
ImagePtr ImageView::shownImage() const { return mImage; }
void ImageView::setAnimationImages(std::vector<ImagePtr> i) { mFrames = i; }
void ImageView::startAnimating() {}
void ImageView::stopAnimating() {}
Size ImageView::sizeThatFits(Size) const { return mImage ? mImage->size() : Size(); }
void ImageView::drawRect(Canvas&, const Rect&) {}
std::string ImageView::debugImageName() const { return mImage ? mImage->name() : ""; }
void ImageView::didMoveToWindow() {}

bool Label::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
void Label::setText(const std::string& t) { mText = t; }
void Label::setFont(const Font& f) { mFont = f; }
void Label::setTextColor(const Color& c) { mTextColor = c; }
// The separate flag records that a highlighted colour was set, so any colour value, including a
// default one, counts as set.
void Label::setHighlightedTextColor(const Color& c) { mHighlightedColor = c; mHasHighlightedColor = true; }
void Label::setHighlighted(bool h) { mHighlighted = h; }
void Label::setEnabled(bool e) { mEnabled = e; }
void Label::setTextAlignment(TextAlignment a) { mAlignment = a; }
void Label::setNumberOfLines(int n) { mLines = n; }
void Label::setLineBreakMode(LineBreak m) { mBreak = m; }
void Label::setAdjustsFontSizeToFitWidth(bool a) { mAdjusts = a; }
void Label::setMinimumFontSize(double s) { mMinFontSize = s; }
void Label::setMinimumScaleFactor(double s) { mMinScale = s; }
void Label::setShadowColor(const Color& c) { mShadowColor = c; }
void Label::setShadowOffset(Size s) { mShadowOffset = s; }
Font Label::fittedFont() const { return mFont; }
Rect Label::textRectForBounds(const Rect& b, int) const { return b; }
void Label::drawTextInRect(Canvas&, const Rect&) {}
// Measures the whole text with the current font, ignoring the proposed size and the line settings.
Size Label::sizeThatFits(Size) const { return mFont.measure(mText); }
void Label::drawRect(Canvas&, const Rect&) {}

bool Control::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
void Control::setEnabled(bool e) { mEnabled = e; }
void Control::setSelected(bool s) { mSelected = s; }
void Control::setHighlighted(bool h) { mHighlighted = h; }
// The state is always 0, so state-keyed lookups such as Slider::currentThumbImage always ask for
// state 0.
unsigned Control::state() const { return 0; }
// Ids rise from mNextId in registration order. removeTarget does nothing, so a registration lasts
// as long as the control.
int Control::addTarget(unsigned ev, Action a) { mTargets.push_back({mNextId, ev, a}); return mNextId++; }
void Control::removeTarget(int) {}
void Control::removeAllTargets(unsigned) {}
bool Control::hasTargets(unsigned) const { return false; }
// Calls each target whose event mask shares a bit with ev, in registration order and at most once
// each: a target registered for 0b0110 runs for ev 0b0100.
void Control::sendActionsForControlEvents(unsigned ev) { for (auto& t : mTargets) if (t.events & ev) t.action(this); }
// A control consumes its touches instead of passing them up the responder chain.
void Control::touchesBegan(const std::vector<Touch*>&, Event*) {}
void Control::touchesMoved(const std::vector<Touch*>&, Event*) {}
void Control::touchesEnded(const std::vector<Touch*>&, Event*) {}
void Control::touchesCancelled(const std::vector<Touch*>&, Event*) {}

std::shared_ptr<Button> Button::buttonWithType(ButtonType t) { auto b = make<Button>(Rect()); b->mType = t; return b; }
bool Button::initWithFrame(const Rect& f) { return Control::initWithFrame(f); }
void Button::setTitle(const std::string& t, unsigned s) { mTitles[s] = t; }
// A state with no title gives an empty string; there is no fallback to another state.
std::string Button::titleForState(unsigned s) const { auto i = mTitles.find(s); return i != mTitles.end() ? i->second : ""; }
void Button::setTitleColor(const Color& c, unsigned s) { mTitleColors[s] = c; }
// The per-state setters store their values, but the getters return fixed values whatever the
// state.
Color Button::titleColorForState(unsigned) const { return Color::whiteColor(); }
void Button::setTitleShadowColor(const Color& c, unsigned s) { mShadowColors[s] = c; }
Color Button::titleShadowColorForState(unsigned) const { return Color::clear(); }
void Button::setImage(ImagePtr i, unsigned s) { mImages[s] = i; }
ImagePtr Button::imageForState(unsigned) const { return nullptr; }
void Button::setBackgroundImage(ImagePtr i, unsigned s) { mBackgrounds[s] = i; }
ImagePtr Button::backgroundImageForState(unsigned) const { return nullptr; }
Label* Button::titleLabel() { return mTitleLabel.get(); }
ImageView* Button::imageView() { return mImageView.get(); }
Rect Button::contentRectForBounds(const Rect& b) const { return b; }
Rect Button::titleRectForContentRect(const Rect& b) const { return b; }
Rect Button::imageRectForContentRect(const Rect& b) const { return b; }
Size Button::sizeThatFits(Size s) const { return s; }
void Button::layoutSubviews() {}
void Button::drawRect(Canvas&, const Rect&) {}
std::string Button::debugImageName() const { return ""; }
void Button::stateChanged() {}

// A non-empty cancel title becomes button 0 with the other titles after it: "Cancel" with {"OK"}
// gives ["Cancel","OK"] and cancel index 0. An empty cancel title leaves mCancelIndex unchanged.
bool AlertView::initWithTitle(const std::string& t, const std::string& m, const std::string& c, const std::vector<std::string>& o) { mTitle = t; mMessage = m; if (!c.empty()) { mCancelIndex = 0; mButtons.push_back(c); } for (auto& b : o) mButtons.push_back(b); return initWithFrame(Rect()); }
bool AlertView::initWithFrame(const Rect& f) { return View::initWithFrame(f); }
void AlertView::setTitle(const std::string& t) { mTitle = t; }
void AlertView::setMessage(const std::string& m) { mMessage = m; }
// Returns the new button's index, so with two buttons already present it returns 2.
int AlertView::addButtonWithTitle(const std::string& t) { mButtons.push_back(t); return (int)mButtons.size() - 1; }
std::string AlertView::buttonTitleAtIndex(int i) const { return i >= 0 && i < (int)mButtons.size() ? mButtons[i] : ""; }
int AlertView::firstOtherButtonIndex() const { return -1; }
void AlertView::show() {}
void AlertView::dismissWithClickedButtonIndex(int, bool) {}
std::vector<AlertView*> AlertView::visibleAlerts() { return {}; }
void AlertView::layoutSubviews() {}
void AlertView::drawRect(Canvas&, const Rect&) {}
std::vector<View*> AlertView::buttonViews() const { return {}; }
#include "platform/ui/GestureRecognizer.h"
// The recognizer is attached to this view before the view keeps it.
void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) { g->attach(this); mRecognizers.push_back(g); }
void View::removeGestureRecognizer(const GestureRecognizer*) {}
void GestureRecognizer::setEnabled(bool e) { mEnabled = e; }
Point GestureRecognizer::locationInView(const View*) const { return {}; }
void GestureRecognizer::touchesBegan(const std::vector<Touch*>&, Event*) {}
void GestureRecognizer::touchesMoved(const std::vector<Touch*>&, Event*) {}
void GestureRecognizer::touchesEnded(const std::vector<Touch*>&, Event*) {}
void GestureRecognizer::touchesCancelled(const std::vector<Touch*>&, Event*) {}
// Going back to Possible lets the recognizer begin a new recognition.
void GestureRecognizer::resetState() { mState = GestureState::Possible; }
void GestureRecognizer::setState(GestureState s) { mState = s; }
