// Where a new show's result goes until the user says otherwise: beside the
// folder of its first photo, named after that folder ("~/Pictures/Trip" gives
// "~/Pictures/Trip.swf"), or in the user's Videos (else Pictures) folder
// while the show has no photos. The path is always absolute, so the movie
// never lands in whatever folder the program was started from, and a new
// show never inherits the last show's result.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "app/show/ImageRow.h"

class TImageTable;
class TOptionsPanel;

// The default result of a show of these rows.
std::string DefaultResultFile(const std::vector<ImageRow>& rows);

// Keeps the options panel's suggested result in step with the list.
class TResultDefault : public QObject {
  Q_OBJECT

 public:
  // table and options must outlive the object.
  TResultDefault(TImageTable& table, TOptionsPanel& options);

  void Update();

 private:
  TImageTable& FTable;
  TOptionsPanel& FOptions;
};
