// One row of the slide show's image list, and the folder scan that fills it.
#pragma once

#include <string>
#include <vector>

#include "app/show/Plan.h"

struct ImageRow {
  std::string FileName;                // the file's name without folder
  double Delay = DefaultDelaySeconds;  // display time in seconds
  std::string Folder;                  // the file's folder, ending with '/'
  std::string Caption;                 // a line of text on the slide (UTF-8), "" for none

  // A title slide: no image, the title (and a second line) large and
  // centred on the stage's colour. FileName and Folder are empty.
  bool TitleSlide = false;
  std::string Title;
  std::string Subtitle;

  std::string FullPath() const { return Folder + FileName; }
  // A new row for a full path: name and folder split at the last '/',
  // delay 6 seconds. A bare name gets the current folder "./".
  static ImageRow FromPath(const std::string& path);
  // A title slide's row.
  static ImageRow TitleRow(const std::string& title, const std::string& subtitle,
                           double delay = DefaultDelaySeconds);
};

// True when name a comes before name b in natural order: runs of digits
// compare by their value (IMG_2 before IMG_10), letters without regard to
// case (a.png before B.png), and names that are still equal then (IMG_01,
// IMG_1, img_1) by their plain bytes, so the order is total and a sort by it
// is the same every time.
bool NaturalLess(const std::string& a, const std::string& b);

// Appends to list the full paths of the image files (an extension of
// ImageKinds(), in any letter case) in folder, then, when recursive, those
// of its subfolders depth-first. Both the files and the subfolders of a
// folder are taken in natural order (NaturalLess). Hidden files and
// folders (a name that begins with a dot, macOS's "._NAME" companions among
// them) are left out. Only
// regular files count (a link to one does too), and a folder reached again
// through a link is skipped.
void CollectImageFiles(const std::string& folder, bool recursive, std::vector<std::string>& list);
