#include "app/build/Steering.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "composer/FlashObjects.h"
#include "swf/SpriteTag.h"

namespace {

// Names the script keeps on the main timeline.
constexpr const char* kReady = "steerReady";      // the script has run once
constexpr const char* kStarts = "steerStarts";    // first frame (1-based) of every slide
constexpr const char* kStops = "steerStops";      // the frame a slide waits in, or 0
constexpr const char* kPaused = "steerPaused";    // true while paused
constexpr const char* kClicked = "steerClicked";  // getTimer() of the last click
constexpr const char* kMark = "steerMark";        // the pause mark's instance
// Functions.
constexpr const char* kNow = "steerNow";          // the slide whose time holds the frame
constexpr const char* kGo = "steerGo";            // (slide) jump to a slide
constexpr const char* kNext = "steerNext";        // the next slide
constexpr const char* kWaiting = "steerWaiting";  // stopped in a slide's stop frame
constexpr const char* kToggle = "steerToggle";    // pause or go on
constexpr const char* kFade = "steerFade";        // the mark's onEnterFrame

// Two clicks closer than this (ms) are a double click: the second does not
// count (the page turns a double click into full screen).
constexpr int32_t kDoubleClickMs = 400;

// Flash key codes.
constexpr int32_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38,
                  kRight = 39, kDown = 40, kSpace = 32, kK = 75;

// A builder of action lists that reads like the script it writes.
class Code {
 public:
  explicit Code(TSWFActionList& list) : list_(list) {}

  Code& Push(std::initializer_list<TPushValue> values) {
    auto push = std::make_unique<TSWFActionPush>();
    for (const TPushValue& v : values) push->AddValue(v);
    list_.Add(std::move(push));
    return *this;
  }
  Code& Push(const std::string& text) { return Push({TPushValue(text)}); }
  Code& Add(std::unique_ptr<TSWFAction> action) {
    list_.Insert(list_.Count(), std::move(action));
    return *this;
  }
  template <class Action>
  Code& Do() {
    list_.Add(std::make_unique<Action>());
    return *this;
  }
  // name's value on the stack.
  Code& Get(const std::string& name) { return Push(name).Do<TSWFActionGetVariable>(); }
  // object.member on the stack (the object's name is looked up).
  Code& GetMember(const std::string& object, const std::string& member) {
    return Get(object).Push(member).Do<TSWFActionGetMember>();
  }
  // _root.method(), its result dropped.
  Code& RootCall(const std::string& method) {
    return Push({int32_t{0}})
        .Get("_root")
        .Push(method)
        .Do<TSWFActionCallMethod>()
        .Do<TSWFActionPop>();
  }
  // name(), its result on the stack.
  Code& Call(const std::string& name) {
    return Push({int32_t{0}, TPushValue(name)}).Do<TSWFActionCallFunction>();
  }
  // name(value on the stack), the result dropped.
  Code& CallWithOne(const std::string& name) {
    return Push({int32_t{1}, TPushValue(name)}).Do<TSWFActionCallFunction>().Do<TSWFActionPop>();
  }

  // Branches: the marker is placed later with Here.
  TSWFOffsetMarker* IfTrue() { return list_.Add(std::make_unique<TSWFActionIf>())->GetMarker(); }
  TSWFOffsetMarker* Jump() { return list_.Add(std::make_unique<TSWFActionJump>())->GetMarker(); }
  void Here(TSWFOffsetMarker* marker) { list_.AddMarker(*marker, false); }
  void Here(const std::vector<TSWFOffsetMarker*>& markers) {
    for (TSWFOffsetMarker* m : markers) Here(m);
  }
  // A loop: Top before its body, JumpBack at its end.
  std::size_t Top() const { return list_.Count(); }
  void JumpBack(std::size_t top) {
    TSWFOffsetMarker* m = Jump();
    list_.PlaceMarker(top, *m, true);
  }
  // A function (named: stored under its name; unnamed: left on the stack);
  // its body follows until End.
  TSWFActionDefineFunction* Function(const std::string& name,
                                     std::vector<std::string> params = {}) {
    auto* f = list_.Add(std::make_unique<TSWFActionDefineFunction>());
    f->FunctionName = name;
    f->Params = std::move(params);
    return f;
  }
  void End(TSWFActionDefineFunction* f) { Here(f->GetMarker()); }

 private:
  TSWFActionList& list_;
};

// name := an array of whole numbers.
void SetArray(Code& c, const std::string& name, const std::vector<int32_t>& values) {
  c.Push(name);
  // The last element is pushed first, in pushes of a bounded payload.
  constexpr std::size_t kPerPush = 2000;
  for (std::size_t end = values.size(); end > 0;) {
    const std::size_t begin = end > kPerPush ? end - kPerPush : 0;
    auto push = std::make_unique<TSWFActionPush>();
    for (std::size_t k = end; k > begin; --k) push->AddValue(values[k - 1]);
    c.Add(std::move(push));
    end = begin;
  }
  c.Push({static_cast<int32_t>(values.size())})
      .Do<TSWFActionInitArray>()
      .Do<TSWFActionSetVariable>();
}

}  // namespace

int32_t SlideStopFrame(const ShowPlan& plan, std::size_t slide, bool manual) {
  const PlanSlide& s = plan.Slides[slide];
  const bool last = slide + 1 == plan.Slides.size();
  if (!manual) return !plan.Options.Loop && last ? s.LastShown : -1;
  const bool fades = s.FadeOut > 0 && !(last && !plan.Options.Loop) && plan.Slides.size() > 1;
  const int32_t stop = fades ? s.FadeOutStart() - 1 : s.LastShown;
  return std::max(stop, s.Start);
}

namespace {

// function steerNow(): the last slide whose first frame is at or before
// the current frame.
void WriteNow(Code& c, int32_t slides) {
  auto* f = c.Function(kNow);
  c.Push("f").GetMember("_root", "_currentframe").Do<TSWFActionDefineLocal>();
  c.Push({TPushValue(std::string("i")), slides - 1}).Do<TSWFActionDefineLocal>();
  const std::size_t top = c.Top();
  // while (i > 0 && steerStarts[i] > f) --i;
  c.Get("i").Push({int32_t{0}}).Do<TSWFActionGreater>().Do<TSWFActionNot>();
  TSWFOffsetMarker* first = c.IfTrue();
  c.Get(kStarts).Get("i").Do<TSWFActionGetMember>().Get("f").Do<TSWFActionGreater>();
  c.Do<TSWFActionNot>();
  TSWFOffsetMarker* found = c.IfTrue();
  c.Push("i").Get("i").Do<TSWFActionDecrement>().Do<TSWFActionSetVariable>();
  c.JumpBack(top);
  c.Here({first, found});
  c.Get("i").Do<TSWFActionReturn>();
  c.End(f);
}

// function steerGo(j): to the first frame of slide j (past the ends: round
// when the show loops, else the first or the last), playing unless paused.
void WriteGo(Code& c, int32_t slides, bool loop) {
  auto* f = c.Function(kGo, {"j"});
  c.Get("j").Push({int32_t{0}}).Do<TSWFActionLess2>().Do<TSWFActionNot>();
  TSWFOffsetMarker* low = c.IfTrue();
  c.Push({TPushValue(std::string("j")), loop ? slides - 1 : 0}).Do<TSWFActionSetVariable>();
  c.Here(low);
  c.Get("j").Push({slides - 1}).Do<TSWFActionGreater>().Do<TSWFActionNot>();
  TSWFOffsetMarker* high = c.IfTrue();
  c.Push({TPushValue(std::string("j")), loop ? 0 : slides - 1}).Do<TSWFActionSetVariable>();
  c.Here(high);
  // _root.gotoAndPlay(steerStarts[j]) or gotoAndStop
  c.Get(kStarts).Get("j").Do<TSWFActionGetMember>().Push({int32_t{1}}).Get("_root");
  c.Get(kPaused);
  TSWFOffsetMarker* paused = c.IfTrue();
  c.Push("gotoAndPlay").Do<TSWFActionCallMethod>().Do<TSWFActionPop>();
  TSWFOffsetMarker* done = c.Jump();
  c.Here(paused);
  c.Push("gotoAndStop").Do<TSWFActionCallMethod>().Do<TSWFActionPop>();
  c.Here(done);
  c.End(f);
}

// function steerWaiting(): the show stands in the frame its slide stops in.
void WriteWaiting(Code& c) {
  auto* f = c.Function(kWaiting);
  c.GetMember("_root", "_currentframe");
  c.Get(kStops).Call(kNow).Do<TSWFActionGetMember>();
  c.Do<TSWFActionEquals2>().Do<TSWFActionReturn>();
  c.End(f);
}

// function steerNext(): the next slide; a show waiting in a slide's stop
// frame plays on into the next (its fade is seen).
void WriteNext(Code& c, int32_t slides, bool loop, bool waits) {
  auto* f = c.Function(kNext);
  std::vector<TSWFOffsetMarker*> done;
  if (!loop) {
    // The last slide of a show that ends has no next.
    c.Call(kNow).Push({slides - 1}).Do<TSWFActionEquals2>();
    done.push_back(c.IfTrue());
  }
  if (waits) {
    c.Get(kPaused);
    TSWFOffsetMarker* jump = c.IfTrue();
    c.Call(kWaiting).Do<TSWFActionNot>();
    TSWFOffsetMarker* jump2 = c.IfTrue();
    c.RootCall("play");
    done.push_back(c.Jump());
    c.Here({jump, jump2});
  }
  c.Call(kNow).Do<TSWFActionIncrement>().CallWithOne(kGo);
  c.Here(done);
  c.End(f);
}

// function steerToggle(): pause (stop, show the mark) or go on (hide it,
// play unless the slide waits anyway).
void WriteToggle(Code& c, int fps, bool waits) {
  auto* f = c.Function(kToggle);
  c.Push(kPaused).Get(kPaused).Do<TSWFActionNot>().Do<TSWFActionSetVariable>();
  c.Get(kPaused).Do<TSWFActionNot>();
  TSWFOffsetMarker* resume = c.IfTrue();
  c.RootCall("stop");
  // The mark: full for a second and a half, then fading for one.
  c.GetMember("_root", kMark).Push({TPushValue(std::string("t")), int32_t{fps * 5 / 2}});
  c.Do<TSWFActionSetMember>();
  c.GetMember("_root", kMark).Push("onEnterFrame").Get(kFade).Do<TSWFActionSetMember>();
  TSWFOffsetMarker* done = c.Jump();
  c.Here(resume);
  c.GetMember("_root", kMark).Push({TPushValue(std::string("t")), int32_t{0}});
  c.Do<TSWFActionSetMember>();
  c.GetMember("_root", kMark).Push({TPushValue(std::string("_alpha")), int32_t{0}});
  c.Do<TSWFActionSetMember>();
  std::vector<TSWFOffsetMarker*> ends{done};
  if (waits) {
    c.Call(kWaiting);
    ends.push_back(c.IfTrue());
  }
  c.RootCall("play");
  c.Here(ends);
  c.End(f);
}

// function steerFade() (this: the mark): counts t down; the opacity is
// full until the last second, then falls with it.
void WriteFade(Code& c, int fps) {
  auto* f = c.Function(kFade);
  c.GetMember("this", "t").Push({int32_t{0}}).Do<TSWFActionGreater>().Do<TSWFActionNot>();
  TSWFOffsetMarker* done = c.IfTrue();
  c.Get("this").Push("t").GetMember("this", "t").Do<TSWFActionDecrement>();
  c.Do<TSWFActionSetMember>();
  c.Get("this").Push("_alpha").GetMember("this", "t");
  c.Push({100.0 / fps}).Do<TSWFActionMultiply>();
  c.Do<TSWFActionPushDuplicate>().Push({int32_t{100}}).Do<TSWFActionGreater>().Do<TSWFActionNot>();
  TSWFOffsetMarker* keep = c.IfTrue();
  c.Do<TSWFActionPop>().Push({int32_t{100}});
  c.Here(keep);
  c.Do<TSWFActionSetMember>();
  c.Here(done);
  c.End(f);
}

// One key group of onKeyDown: when c is one of codes, body, then to done.
template <class Body>
void KeyGroup(Code& c, std::initializer_list<int32_t> codes, std::vector<TSWFOffsetMarker*>& done,
              Body body) {
  std::vector<TSWFOffsetMarker*> hit;
  for (int32_t code : codes) {
    c.Get("c").Push({code}).Do<TSWFActionEquals2>();
    hit.push_back(c.IfTrue());
  }
  TSWFOffsetMarker* miss = c.Jump();
  c.Here(hit);
  body();
  done.push_back(c.Jump());
  c.Here(miss);
}

// steerKeys = {onKeyDown: ...}; Key.addListener(steerKeys)
void WriteKeyListener(Code& c, int32_t slides) {
  c.Push({TPushValue(std::string("steerKeys")), int32_t{0}, TPushValue(std::string("Object"))});
  c.Do<TSWFActionNewObject>().Do<TSWFActionSetVariable>();
  c.Get("steerKeys").Push("onKeyDown");
  auto* f = c.Function("");
  c.Push("c").Push({int32_t{0}}).Get("Key").Push("getCode").Do<TSWFActionCallMethod>();
  c.Do<TSWFActionDefineLocal>();
  std::vector<TSWFOffsetMarker*> done;
  KeyGroup(c, {kRight, kDown, kPageDown}, done, [&] { c.Call(kNext).Do<TSWFActionPop>(); });
  KeyGroup(c, {kLeft, kUp, kPageUp}, done,
           [&] { c.Call(kNow).Do<TSWFActionDecrement>().CallWithOne(kGo); });
  KeyGroup(c, {kHome}, done, [&] { c.Push({int32_t{0}}).CallWithOne(kGo); });
  KeyGroup(c, {kEnd}, done, [&] { c.Push({slides - 1}).CallWithOne(kGo); });
  KeyGroup(c, {kSpace, kK}, done, [&] { c.Call(kToggle).Do<TSWFActionPop>(); });
  c.Here(done);
  c.End(f);
  c.Do<TSWFActionSetMember>();
  c.Get("steerKeys").Push({int32_t{1}}).Get("Key").Push("addListener");
  c.Do<TSWFActionCallMethod>().Do<TSWFActionPop>();
}

// steerMouse = {onMouseDown: ...}; Mouse.addListener(steerMouse)
void WriteMouseListener(Code& c) {
  c.Push({TPushValue(std::string("steerMouse")), int32_t{0}, TPushValue(std::string("Object"))});
  c.Do<TSWFActionNewObject>().Do<TSWFActionSetVariable>();
  c.Get("steerMouse").Push("onMouseDown");
  auto* f = c.Function("");
  c.Push("t").Do<TSWFActionGetTime>().Do<TSWFActionDefineLocal>();
  c.Get("t").Get(kClicked).Do<TSWFActionSubtract>().Push({kDoubleClickMs});
  c.Do<TSWFActionLess2>();
  TSWFOffsetMarker* twice = c.IfTrue();
  c.Call(kNext).Do<TSWFActionPop>();
  c.Here(twice);
  c.Push(kClicked).Get("t").Do<TSWFActionSetVariable>();
  c.End(f);
  c.Do<TSWFActionSetMember>();
  c.Get("steerMouse").Push({int32_t{1}}).Get("Mouse").Push("addListener");
  c.Do<TSWFActionCallMethod>().Do<TSWFActionPop>();
}

}  // namespace

namespace {

// Every text the pushes of list hold goes once into a constant pool at its
// start and is pushed by its number: the names come back again and again.
void PoolTexts(TSWFActionList& list) {
  std::vector<std::string> texts;
  std::map<std::string, int32_t> numbers;
  for (const auto& action : list) {
    auto* push = dynamic_cast<TSWFActionPush*>(action.get());
    if (!push) continue;
    for (TPushValueInfo& v : push->Values) {
      if (!v.Valid || v.ValueType != pushkind::String) continue;
      const std::string text = PushValueToText(v.Value);
      auto [it, added] = numbers.emplace(text, static_cast<int32_t>(texts.size()));
      if (added) texts.push_back(text);
      if (it->second > 255) continue;  // past Constant8; pushed as text
      v.SetValue(it->second);
      v.SetValueType(pushkind::Constant8);
    }
  }
  auto pool = std::make_unique<TSWFActionConstantPool>();
  pool->Constants.assign(
      texts.begin(),
      texts.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(texts.size(), 256)));
  list.Insert(0, std::move(pool));
}

}  // namespace

void WriteSteeringScript(TSWFActionList& list, const ShowPlan& plan, bool manual) {
  Code c(list);
  const auto slides = static_cast<int32_t>(plan.Slides.size());
  const bool loop = plan.Options.Loop;
  const int fps = plan.Options.FramesPerSecond;
  std::vector<int32_t> starts, stops;
  bool waits = false;
  for (std::size_t i = 0; i < plan.Slides.size(); ++i) {
    starts.push_back(plan.Slides[i].Start + 1);
    const int32_t stop = SlideStopFrame(plan, i, manual);
    stops.push_back(stop + 1);
    waits = waits || stop >= 0;
  }
  // The frames are set each time frame 1 comes (they may be too many for a
  // branch to pass over); the rest once: frame 1 runs again each time the
  // show starts over.
  SetArray(c, kStarts, starts);
  if (waits) SetArray(c, kStops, stops);
  c.Get(kReady);
  TSWFOffsetMarker* ready = c.IfTrue();
  c.Push({TPushValue(std::string(kReady)), true}).Do<TSWFActionSetVariable>();
  c.Push({TPushValue(std::string(kPaused)), false}).Do<TSWFActionSetVariable>();
  c.Push({TPushValue(std::string(kClicked)), int32_t{-kDoubleClickMs}});
  c.Do<TSWFActionSetVariable>();
  WriteNow(c, slides);
  WriteGo(c, slides, loop);
  if (waits) WriteWaiting(c);
  WriteNext(c, slides, loop, waits);
  WriteToggle(c, fps, waits);
  WriteFade(c, fps);
  WriteKeyListener(c, slides);
  WriteMouseListener(c);
  c.Here(ready);
  PoolTexts(list);
}

void AddSteering(TFlashMovie& movie, const ShowPlan& plan, const MovieSteering& steering) {
  if (!steering.Keys || plan.Slides.empty()) return;
  const PlanOptions& o = plan.Options;
  // Two white bars with a dark edge, in a square of an eighth of the stage's
  // shorter side in its top right corner.
  const int32_t side = std::clamp(std::min(o.StageWidth, o.StageHeight) / 8, 16, 96);
  const int32_t margin = side / 3;
  TFlashShape* bars = movie.NewShape();
  const int32_t barW = side / 5, top = side * 3 / 20, barH = side - 2 * top;
  for (const int32_t x : {side / 5, side * 3 / 5}) {
    bars->Edges->MoveTo(x, top);
    bars->Edges->RectangleDelta(barW, barH);
  }
  bars->Edges->EndEdges();
  bars->SetShapeBounds(side / 5 - 1, top - 1, side * 3 / 5 + barW + 1, top + barH + 1);
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.R = fill->Color.G = fill->Color.B = 255;
  bars->AddFillStyle(std::move(fill));
  TSWFLineStyle* edge = bars->AddLineStyle();
  edge->Width = static_cast<uint16_t>(std::max(20, side));  // a twentieth of the side, in twips
  edge->Color.R = edge->Color.G = edge->Color.B = 32;

  auto sprite = std::make_unique<TSWFDefineSprite>();
  sprite->SpriteId = movie.NextCharacterId++;
  {
    TSWFPlaceObject2 inner;
    inner.SetCharacterId(bars->CharacterId);
    inner.Depth = 1;
    sprite->AddTag(inner);
    TSWFShowFrame frame;
    sprite->AddTag(frame);
  }
  const uint16_t spriteId = sprite->SpriteId;
  movie.Add(std::move(sprite));

  // Placed unseen (opacity 0); the script shows it.
  auto place = std::make_unique<TSWFPlaceObject2>();
  place->SetCharacterId(spriteId);
  place->Depth = PauseMarkDepth;
  place->GetMatrix().SetTranslate((o.StageWidth - side - margin) * 20, margin * 20);
  TSWFColorTransform& unseen = place->GetColorTransform();
  unseen.SetMultR(256);
  unseen.SetMultG(256);
  unseen.SetMultB(256);
  unseen.SetMultA(0);
  place->SetName(kMark);
  movie.Add(std::move(place));

  auto script = std::make_unique<TFlashActionScript>(&movie);
  WriteSteeringScript(script->Actions(), plan, steering.Manual);
  movie.Add(std::move(script));
}
