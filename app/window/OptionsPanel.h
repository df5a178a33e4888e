// The show's options as the main window shows them, under "Slide Show":
// stage size (with presets), background colour, the switches, cross-fade,
// music and the result file. The panel is bound to a SlideShowSettings:
// every change the user makes is one step on the undo stack (a run of
// changes to one field, such as typing a width, is one step), and undoing
// it puts the controls back as they were.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

#include "app/show/Options.h"

class FormMainDialogs;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QUndoStack;

// The panel's controls, by the names the window's users and tests know.
struct OptionControls {
  QLabel* Label_SlideShow = nullptr;
  QFrame* Bevel_SlideShow = nullptr;
  QLabel* Label_DimensionsW = nullptr;
  QSpinBox* Edit_Width = nullptr;
  QLabel* Label_xH = nullptr;
  QSpinBox* Edit_Height = nullptr;
  QComboBox* Combo_StageSize = nullptr;
  QLabel* Label_Background = nullptr;
  QToolButton* Button_Background = nullptr;
  QCheckBox* Check_Center = nullptr;
  QCheckBox* Check_NoEnlarge = nullptr;
  QCheckBox* Check_Resize = nullptr;
  QCheckBox* Check_NoLoop = nullptr;
  QCheckBox* Check_Fade = nullptr;
  QDoubleSpinBox* Edit_FadeSeconds = nullptr;
  QCheckBox* Check_Motion = nullptr;
  QLabel* Label_Music = nullptr;
  QLineEdit* Edit_Music = nullptr;
  QToolButton* Button_Music = nullptr;
  QToolButton* Button_MusicClear = nullptr;
  QLabel* Label_ResultFile = nullptr;
  QLineEdit* Edit_ResultFile = nullptr;
  QToolButton* Button_ResultFile = nullptr;
};

class TOptionsPanel : public QWidget, public OptionControls {
  Q_OBJECT

 public:
  static constexpr int MinStageSize = 32;
  static constexpr int MaxStageSize = 10000;

  // dialogs and undo must outlive the panel.
  TOptionsPanel(FormMainDialogs& dialogs, QUndoStack& undo, QWidget* parent = nullptr);

  // The settings as the controls give them, with what the panel has no
  // control for (quality, frame rate, ...) as ShowSettings gave it.
  SlideShowSettings Settings() const;
  // Puts settings into the controls (an opened show, the last session's
  // options): no undo step.
  void ShowSettings(const SlideShowSettings& settings);
  // Puts settings into the controls as an undo step does: what has no
  // control stays.
  void Apply(const SlideShowSettings& settings);

  // The result file a show has until the user chooses one: shown while the
  // field is empty or still shows the last suggestion (no undo step).
  void SuggestResultFile(const std::string& path);
  // True while the field shows the suggestion rather than a chosen path.
  bool ResultIsSuggested() const;

  // Where the music chooser starts.
  const std::string& MusicFolder() const { return FMusicFolder; }
  void SetMusicFolder(const std::string& folder) { FMusicFolder = folder; }

  // What each control edits; consecutive steps of one field merge.
  enum class Field {
    StageSize,
    Background,
    Center,
    NoEnlarge,
    Resize,
    NoLoop,
    Fade,
    FadeSeconds,
    Motion,
    Music,
    ResultFile
  };

 public slots:
  void ChooseResultFile();
  void ChooseBackground();
  void ChooseMusic();
  void ClearMusic();
  // The result becomes a video of the same name (.mp4): one undo step.
  void MakeVideoResult();

 signals:
  // The settings changed: by the user, an undo step or ShowSettings.
  void Changed();

 private:
  void MakeControls();
  void MakeLayout();
  void Connect();
  void Edited(Field field);
  void ShowBackground();
  void StageSizeChanged();
  void StagePresetChosen(int index);
  void PutInControls(const SlideShowSettings& settings);

  FormMainDialogs& FDialogs;
  QUndoStack& FUndo;
  // What the last ShowSettings gave (what has no control, and Resize's
  // kind), and the settings as the controls last showed them.
  SlideShowSettings FBase;
  SlideShowSettings FShown;
  uint32_t FBackground = 0x000000;
  bool FLoading = false;  // controls being filled: no undo step
  std::string FMusicFolder;
  QString FSuggested;  // the last result file suggested
};
