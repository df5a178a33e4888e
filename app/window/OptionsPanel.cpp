/*
 * Builds the options panel and keeps it in step with a SlideShowSettings and the window's undo
 * stack. Each user edit reaches Edited, which reads the controls through Settings, compares the
 * result with FShown and pushes one TOptionsCommand holding the settings before and after.
 * Commands of the same field merge, and undo or redo puts stored settings back through Apply and
 * PutInControls. While controls are being filled, FLoading is set, so the signals that filling
 * raises make no undo step. FBase keeps what ShowSettings gave for the values that have no
 * control, and Settings starts from it.
 */
#include "app/window/OptionsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/build/Music.h"
#include "app/window/Dialogs.h"
#include "app/window/LocalNames.h"
#include "app/window/MakeWidgets.h"

namespace {

// Seconds of the chosen music decoded to check it.
constexpr double MusicTrySeconds = 0.5;

// The stage sizes offered, after "Custom".
struct StageChoice {
  const char* Caption;
  const char* Preset;  // the name in StagePresets()
};
// Combo index 0 is "Custom", so the choice at position i sits at combo index i + 1.
const StageChoice StageChoices[] = {
    {"XGA 1024 \u00d7 768", "xga"},
    {"HD 1280 \u00d7 720", "hd"},
    {"Full HD 1920 \u00d7 1080", "fullhd"},
    {"4K 3840 \u00d7 2160", "4k"},
};

// Linear search by name; returns nullptr when no preset has that name.
const StagePreset* FindPreset(const char* name) {
  for (const StagePreset& p : StagePresets())
    if (std::string(p.Name) == name) return &p;
  return nullptr;
}

// The high byte is forced to 0xFF so the swatch is opaque: rgb 0x336699 fills as 0xFF336699. The
// grey border is drawn at side - 1 so it stays inside the pixmap.
QIcon ColourSwatch(uint32_t rgb, int side) {
  QPixmap swatch(side, side);
  swatch.fill(QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)));
  QPainter painter(&swatch);
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, side - 1, side - 1);
  return QIcon(swatch);
}

QSpinBox* NewStageSizeField(QWidget* parent, const char* name, int value) {
  auto* field = Named(new QSpinBox(parent), name);
  field->setRange(TOptionsPanel::MinStageSize, TOptionsPanel::MaxStageSize);
  field->setValue(value);
  // Text out of range is pulled to the nearest bound when the field is left.
  field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  // Holding an arrow steps faster the longer it is held.
  field->setAccelerated(true);
  return field;
}

// Two settings count as the same when they give the same option lines, so a difference those lines
// don't show is not a change.
bool SameSettings(const SlideShowSettings& a, const SlideShowSettings& b) {
  return ShowOptionLines(a, "") == ShowOptionLines(b, "");
}

using Field = TOptionsPanel::Field;

// Gives the undo step's text, such as "Change Cross-fade Length"; an unlisted value gets an empty
// name.
QString FieldName(Field field) {
  switch (field) {
    case Field::StageSize:
      return QStringLiteral("Stage Size");
    case Field::Background:
      return QStringLiteral("Background");
    case Field::Center:
      return QStringLiteral("Centring");
    case Field::NoEnlarge:
      return QStringLiteral("Enlarging");
    case Field::Resize:
      return QStringLiteral("Reducing");
    case Field::NoLoop:
      return QStringLiteral("Stop at the Last Slide");
    case Field::Fade:
      return QStringLiteral("Cross-fade");
    case Field::FadeSeconds:
      return QStringLiteral("Cross-fade Length");
    case Field::Motion:
      return QStringLiteral("Slow Zoom");
    case Field::Music:
      return QStringLiteral("Music");
    case Field::ResultFile:
      return QStringLiteral("Result File");
  }
  return {};
}

// One change of the options: the settings before and after it.
class TOptionsCommand : public QUndoCommand {
 public:
  TOptionsCommand(TOptionsPanel& panel, Field field, SlideShowSettings before,
                  SlideShowSettings after)
      : FPanel(panel), FField(field), FBefore(std::move(before)), FAfter(std::move(after)) {
    setText(QStringLiteral("Change ") + FieldName(field));
  }

  // Each field has its own id, so QUndoStack merges only consecutive commands of the same field.
  int id() const override { return 0x4F50 + static_cast<int>(FField); }
  // The merged step keeps its own before and takes the newer after. If a run of edits ends where
  // it started, the step is marked obsolete and the stack drops it.
  bool mergeWith(const QUndoCommand* other) override {
    if (other->id() != id()) return false;
    FAfter = static_cast<const TOptionsCommand*>(other)->FAfter;
    setObsolete(SameSettings(FBefore, FAfter));
    return true;
  }

  // QUndoStack::push calls redo at once, so this first call must not refill the controls; a later
  // redo puts FAfter back.
  void redo() override {
    // The controls show the change already when it is made.
    if (FFirst) {
      FFirst = false;
      return;
    }
    FPanel.Apply(Kept(FAfter));
  }
  void undo() override { FPanel.Apply(Kept(FBefore)); }

 private:
  TOptionsPanel& FPanel;
  Field FField;
  // A step of another field leaves the result file as it is now: it may
  // have followed the list since (the default beside the photos).
  SlideShowSettings Kept(SlideShowSettings settings) const {
    // Only the result file is taken from the panel as it is now; every other value comes from the
    // stored settings.
    if (FField != Field::ResultFile) settings.ResultFile = FPanel.Settings().ResultFile;
    return settings;
  }

  SlideShowSettings FBefore;
  SlideShowSettings FAfter;
  // Set until the redo that push makes.
  bool FFirst = true;
};

}  // namespace

// ShowSettings comes after Connect and fills the controls with FLoading set, so the start makes no
// undo step while FBase and FShown still get the default settings.
TOptionsPanel::TOptionsPanel(FormMainDialogs& dialogs, QUndoStack& undo, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FUndo(undo) {
  setObjectName(QStringLiteral("Panel_Options"));
  MakeControls();
  MakeLayout();
  Connect();
  ShowSettings(SlideShowSettings());
}

// Every control is a child of the panel. The widths and fade length set here are replaced by the
// ShowSettings call in the constructor, and each buddy takes the focus when its label's & key is
// pressed.
void TOptionsPanel::MakeControls() {
  Label_SlideShow = NewLabel(this, "Label_SlideShow", QStringLiteral("Slide Show "));
  Bevel_SlideShow = Named(new QFrame(this), "Bevel_SlideShow");
  Label_DimensionsW = NewLabel(this, "Label_DimensionsW", QStringLiteral("Dimensions &W"));
  Edit_Width = NewStageSizeField(this, "Edit_Width", 1024);
  Label_xH = NewLabel(this, "Label_xH", QStringLiteral("&x H"));
  Edit_Height = NewStageSizeField(this, "Edit_Height", 768);
  Label_DimensionsW->setBuddy(Edit_Width);
  Label_xH->setBuddy(Edit_Height);
  Combo_StageSize = Named(new QComboBox(this), "Combo_StageSize");
  Combo_StageSize->addItem(QStringLiteral("Custom"));
  for (const StageChoice& choice : StageChoices)
    Combo_StageSize->addItem(QString::fromUtf8(choice.Caption));
  Combo_StageSize->setToolTip(QStringLiteral("Common stage sizes"));

  Label_Background = NewLabel(this, "Label_Background", QStringLiteral("&Background"));
  Button_Background = Named(new QToolButton(this), "Button_Background");
  Button_Background->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Button_Background->setToolTip(QStringLiteral("The stage colour around and behind the slides"));
  Label_Background->setBuddy(Button_Background);

  Check_Center = NewCheck(this, "Check_Center", QStringLiteral("Ce&ntre slides"),
                          QStringLiteral("Centre each slide on the stage"));
  Check_NoEnlarge = NewCheck(this, "Check_NoEnlarge", QStringLiteral("Don't en&large small images"),
                             QStringLiteral("Images smaller than the stage keep their pixel size"));
  Check_Resize = NewCheck(
      this, "Check_Resize", QStringLiteral("Red&uce large images"),
      QStringLiteral("Scale large images down to the size they are shown at: a much smaller file"));
  Check_NoLoop = NewCheck(this, "Check_NoLoop", QStringLiteral("&Stop at the last slide"),
                          QStringLiteral("Stop on the last slide instead of starting again"));
  Check_Fade = NewCheck(this, "Check_Fade", QStringLiteral("Cross-fa&de"),
                        QStringLiteral("Fade from each slide into the next"));
  Edit_FadeSeconds = Named(new QDoubleSpinBox(this), "Edit_FadeSeconds");
  Edit_FadeSeconds->setRange(0.1, MaxFadeSeconds);
  Edit_FadeSeconds->setDecimals(1);
  Edit_FadeSeconds->setSingleStep(0.5);
  Edit_FadeSeconds->setValue(1.0);
  Edit_FadeSeconds->setSuffix(QStringLiteral(" s"));
  // Disabled until Check_Fade is on; Connect ties the two.
  Edit_FadeSeconds->setEnabled(false);
  Edit_FadeSeconds->setToolTip(QStringLiteral("Length of the cross-fade"));
  Check_Motion = NewCheck(this, "Check_Motion", QStringLiteral("Slow &zoom"),
                          QStringLiteral("A slow 10 % zoom on every slide"));

  Label_Music = NewLabel(this, "Label_Music", QStringLiteral("&Music:"));
  Edit_Music = Named(new QLineEdit(this), "Edit_Music");
  // Music only changes through the chooser, where the file is tried first, or through the clear
  // button.
  Edit_Music->setReadOnly(true);
  Edit_Music->setPlaceholderText(QStringLiteral("None"));
  Edit_Music->setToolTip(QStringLiteral("Any audio file, played along and looping"));
  Button_Music = NewToolButton(this, "Button_Music", QStyle::SP_DirOpenIcon,
                               QStringLiteral("Choose the music"));
  Button_MusicClear = NewToolButton(this, "Button_MusicClear", QStyle::SP_LineEditClearButton,
                                    QStringLiteral("No music"));
  Label_Music->setBuddy(Button_Music);

  Label_ResultFile = NewLabel(this, "Label_ResultFile", QStringLiteral("Resul&t File:"));
  Edit_ResultFile = Named(new QLineEdit(this), "Edit_ResultFile");
  Edit_ResultFile->setPlaceholderText(QStringLiteral("Where the slide show is saved"));
  Edit_ResultFile->setToolTip(
      QStringLiteral("An SWF movie (.swf) or a video (.mp4, .webm); type a path or choose one"));
  // Typed paths complete from the file system, folders and files alike.
  auto* files = new QFileSystemModel(this);
  files->setRootPath(QString());
  files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  auto* completer = new QCompleter(files, this);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  Edit_ResultFile->setCompleter(completer);
  Button_ResultFile = NewToolButton(this, "Button_ResultFile", QStyle::SP_DirOpenIcon,
                                    QStringLiteral("Result File"));
  Label_ResultFile->setBuddy(Edit_ResultFile);
}

// A heading, the stage row, a two by three grid of switches with the fade length beside
// Check_Fade, and a grid for the music and result file rows.
void TOptionsPanel::MakeLayout() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  top->addLayout(Heading(Label_SlideShow, Bevel_SlideShow));
  auto* stage = new QHBoxLayout;
  stage->addWidget(Label_DimensionsW);
  stage->addWidget(Edit_Width);
  stage->addWidget(Label_xH);
  stage->addWidget(Edit_Height);
  stage->addWidget(Combo_StageSize);
  stage->addSpacing(16);
  stage->addWidget(Label_Background);
  stage->addWidget(Button_Background);
  stage->addStretch(1);
  top->addLayout(stage);

  auto* checks = new QGridLayout;
  checks->addWidget(Check_Center, 0, 0);
  checks->addWidget(Check_NoEnlarge, 0, 1);
  checks->addWidget(Check_Resize, 0, 2);
  checks->addWidget(Check_NoLoop, 1, 0);
  auto* fade = new QHBoxLayout;
  fade->addWidget(Check_Fade);
  fade->addWidget(Edit_FadeSeconds);
  fade->addStretch(1);
  checks->addLayout(fade, 1, 1);
  checks->addWidget(Check_Motion, 1, 2);
  // The empty fourth column takes the spare width, so the three check columns keep their natural
  // width.
  checks->setColumnStretch(3, 1);
  top->addLayout(checks);

  auto* files = new QGridLayout;
  files->addWidget(Label_Music, 0, 0);
  files->addWidget(Edit_Music, 0, 1);
  files->addWidget(Button_Music, 0, 2);
  files->addWidget(Button_MusicClear, 0, 3);
  files->addWidget(Label_ResultFile, 1, 0);
  files->addWidget(Edit_ResultFile, 1, 1);
  files->addWidget(Button_ResultFile, 1, 2);
  // The path fields take the spare width; the buttons keep theirs.
  files->setColumnStretch(1, 1);
  top->addLayout(files);
}

void TOptionsPanel::Connect() {
  connect(Button_ResultFile, &QToolButton::clicked, this, &TOptionsPanel::ChooseResultFile);
  connect(Button_Background, &QToolButton::clicked, this, &TOptionsPanel::ChooseBackground);
  connect(Button_Music, &QToolButton::clicked, this, &TOptionsPanel::ChooseMusic);
  connect(Button_MusicClear, &QToolButton::clicked, this, &TOptionsPanel::ClearMusic);
  // Width or height changes go through StageSizeChanged, which brings the combo into line before
  // recording the step.
  connect(Edit_Width, &QSpinBox::valueChanged, this, &TOptionsPanel::StageSizeChanged);
  connect(Edit_Height, &QSpinBox::valueChanged, this, &TOptionsPanel::StageSizeChanged);
  connect(Combo_StageSize, &QComboBox::currentIndexChanged, this,
          &TOptionsPanel::StagePresetChosen);
  const std::pair<QCheckBox*, Field> checks[] = {
      {Check_Center, Field::Center}, {Check_NoEnlarge, Field::NoEnlarge},
      {Check_Resize, Field::Resize}, {Check_NoLoop, Field::NoLoop},
      {Check_Fade, Field::Fade},     {Check_Motion, Field::Motion}};
  for (const auto& [check, field] : checks)
    connect(check, &QCheckBox::toggled, this, [this, field = field] { Edited(field); });
  // The length field follows the box; the box's own step is recorded as Field::Fade.
  connect(Check_Fade, &QCheckBox::toggled, Edit_FadeSeconds, &QWidget::setEnabled);
  connect(Edit_FadeSeconds, &QDoubleSpinBox::valueChanged, this,
          [this] { Edited(Field::FadeSeconds); });
  // Each typed character is a step; a run of them merges into one.
  connect(Edit_ResultFile, &QLineEdit::textEdited, this, [this] { Edited(Field::ResultFile); });
}

// interpretText commits text still being typed, so a width typed but not yet left is included.
SlideShowSettings TOptionsPanel::Settings() const {
  // The spin fields always hold a number in range; take what was typed last.
  Edit_Width->interpretText();
  Edit_Height->interpretText();
  // Values with no control come from FBase as they are.
  SlideShowSettings s = FBase;
  s.WidthText = std::to_string(Edit_Width->value());
  s.HeightText = std::to_string(Edit_Height->value());
  s.ResultFile = ToLocal(Edit_ResultFile->text());
  s.MusicFile = ToLocal(Edit_Music->text());
  s.Background = FBackground;
  s.Center = Check_Center->isChecked();
  s.NoEnlarge = Check_NoEnlarge->isChecked();
  // On keeps FBase's Resize when it is 2 and gives 1 otherwise; off gives 0. With FBase.Resize 2,
  // checking gives 2; with FBase.Resize 0, checking gives 1.
  s.Resize = Check_Resize->isChecked() ? (FBase.Resize == 2 ? 2 : 1) : 0;
  s.Loop = !Check_NoLoop->isChecked();
  // Zero seconds means no cross-fade; the spin's value is read only while the box is on.
  s.FadeSeconds = Check_Fade->isChecked() ? Edit_FadeSeconds->value() : 0;
  s.Motion = Check_Motion->isChecked();
  return s;
}

void TOptionsPanel::ShowSettings(const SlideShowSettings& settings) {
  // FBase is set only here; Apply leaves it, so undo never changes the values without controls.
  FBase = settings;
  PutInControls(settings);
}

void TOptionsPanel::Apply(const SlideShowSettings& settings) {
  PutInControls(settings);
}

// FLoading is saved and restored rather than cleared, so a fill inside another fill keeps it set.
// Each setter below fires its signal, and Edited returns early for all of them.
void TOptionsPanel::PutInControls(const SlideShowSettings& s) {
  const bool wasLoading = FLoading;
  FLoading = true;
  // atoi gives 0 for text that is not a number, and the spin box then clamps it to MinStageSize.
  Edit_Width->setValue(std::atoi(s.WidthText.c_str()));
  Edit_Height->setValue(std::atoi(s.HeightText.c_str()));
  Edit_ResultFile->setText(FromLocal(s.ResultFile));
  Edit_Music->setText(FromLocal(s.MusicFile));
  FBackground = s.Background & 0xFFFFFFu;
  Check_Center->setChecked(s.Center);
  Check_NoEnlarge->setChecked(s.NoEnlarge);
  Check_Resize->setChecked(s.Resize > 0);
  Check_NoLoop->setChecked(!s.Loop);
  Check_Fade->setChecked(s.FadeSeconds > 0);
  // With fade off the spin keeps its last length, ready for when the box is checked again.
  if (s.FadeSeconds > 0) Edit_FadeSeconds->setValue(s.FadeSeconds);
  Check_Motion->setChecked(s.Motion);
  ShowBackground();
  // Called directly so the combo matches the new size; its Edited call returns because FLoading is
  // still set.
  StageSizeChanged();
  FLoading = wasLoading;
  // The next edit is compared with what the controls now show, not with what was passed in.
  FShown = Settings();
  emit Changed();
}

// Replaces the field only when it is empty or still shows the last suggestion. FSuggested is
// updated even when nothing is shown yet, and FShown's result file follows, so the suggestion is
// never seen as a user edit.
void TOptionsPanel::SuggestResultFile(const std::string& path) {
  const QString shown = Edit_ResultFile->text();
  const QString suggested = FromLocal(path);
  // A path the user chose or typed stays.
  if (!shown.isEmpty() && shown != FSuggested) return;
  FSuggested = suggested;
  // Already showing it: no refill, no Changed.
  if (shown == suggested) return;
  const bool wasLoading = FLoading;
  FLoading = true;
  Edit_ResultFile->setText(suggested);
  FLoading = wasLoading;
  FShown.ResultFile = path;
  emit Changed();
}

// Skipped while filling, and when the controls give the same settings as FShown, such as a check
// toggled and back before a step is pushed.
void TOptionsPanel::Edited(Field field) {
  if (FLoading) return;
  SlideShowSettings after = Settings();
  if (SameSettings(after, FShown)) return;
  SlideShowSettings before = FShown;
  FShown = after;
  FUndo.push(new TOptionsCommand(*this, field, std::move(before), std::move(after)));
  emit Changed();
}

void TOptionsPanel::ShowBackground() {
  Button_Background->setIcon(ColourSwatch(FBackground, fontMetrics().height()));
  Button_Background->setText(QStringLiteral("#") + QString::fromStdString(ColourText(FBackground)));
}

// Every choice is checked and the last match wins; when the fields match none, the combo shows
// "Custom" at 0. When the fields hold the second choice's preset size, choice becomes 2.
void TOptionsPanel::StageSizeChanged() {
  // The combo names the preset the fields hold, or "Custom".
  int choice = 0;
  for (std::size_t i = 0; i < std::size(StageChoices); ++i) {
    const StagePreset* preset = FindPreset(StageChoices[i].Preset);
    if (preset && preset->Width == Edit_Width->value() && preset->Height == Edit_Height->value())
      choice = static_cast<int>(i) + 1;
  }
  {
    // Blocked so that setting the index does not call StagePresetChosen, which would set the
    // fields again.
    const QSignalBlocker quiet(Combo_StageSize);
    Combo_StageSize->setCurrentIndex(choice);
  }
  Edited(Field::StageSize);
}

// Index 0 ("Custom"), an index out of range or an unknown preset leaves the fields as they are.
void TOptionsPanel::StagePresetChosen(int index) {
  if (index < 1 || index > static_cast<int>(std::size(StageChoices))) return;
  const StagePreset* preset = FindPreset(StageChoices[index - 1].Preset);
  if (!preset) return;
  {
    // Both fields are blocked so the two setValue calls make one stage size step, recorded by the
    // StageSizeChanged call below, rather than two.
    const QSignalBlocker quietW(Edit_Width);
    const QSignalBlocker quietH(Edit_Height);
    Edit_Width->setValue(preset->Width);
    Edit_Height->setValue(preset->Height);
  }
  StageSizeChanged();
}

void TOptionsPanel::ChooseResultFile() {
  std::optional<std::string> path =
      FDialogs.SaveResultFile(this, AbsolutePath(ToLocal(Edit_ResultFile->text())));
  if (!path) return;
  Edit_ResultFile->setText(FromLocal(*path));
  // setText raises no textEdited, so the step is recorded here.
  Edited(Field::ResultFile);
}

void TOptionsPanel::ChooseBackground() {
  std::optional<uint32_t> colour = FDialogs.ChooseColour(this, FBackground);
  if (!colour) return;
  // Only the low 24 bits are kept, as PutInControls does.
  FBackground = *colour & 0xFFFFFFu;
  ShowBackground();
  Edited(Field::Background);
}

void TOptionsPanel::ChooseMusic() {
  std::optional<std::string> path = FDialogs.OpenMusic(this, FMusicFolder);
  if (!path) return;
  // The chooser's folder is remembered before the trial, so it is kept even when the file is
  // refused.
  FMusicFolder = AbsoluteFolderOf(*path);
  // The music is tried as the build will take it, now rather than at
  // Create: a picture or a damaged file is refused with the reason.
  try {
    // Decodes MusicTrySeconds of the file; a failure shows its message and leaves the music field
    // as it was.
    EncodeMusicMP3(*path, MusicTrySeconds);
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
    return;
  }
  Edit_Music->setText(FromLocal(*path));
  Edited(Field::Music);
}

void TOptionsPanel::ClearMusic() {
  // Clearing with no music set makes no step.
  if (Edit_Music->text().isEmpty()) return;
  Edit_Music->clear();
  Edited(Field::Music);
}

bool TOptionsPanel::ResultIsSuggested() const {
  // False while no suggestion has been made, even if the field is empty.
  return !FSuggested.isEmpty() && Edit_ResultFile->text() == FSuggested;
}

// completeBaseName drops only the last suffix: "/photos/trip.v2.swf" becomes
// "/photos/trip.v2.mp4". An empty field, or a path ending in a separator, has no file name and is
// left alone.
void TOptionsPanel::MakeVideoResult() {
  const QFileInfo result(Edit_ResultFile->text());
  if (result.fileName().isEmpty()) return;
  Edit_ResultFile->setText(
      result.dir().filePath(result.completeBaseName() + QStringLiteral(".mp4")));
  Edited(Field::ResultFile);
}
