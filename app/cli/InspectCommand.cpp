// slideshow inspect: prints the listing of an SWF file.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "app/SwfInspect.h"
#include "app/cli/Cli.h"
#include "output/SWFTools.h"

void PrintInspectHelp() {
  std::printf(
      "Usage: %s inspect FILE.swf\n"
      "Prints the header of an SWF movie (plain FWS or compressed CWS) and one line\n"
      "per tag: offset in the uncompressed file, code, name, body length and the\n"
      "main fields. Tags the engine has no reader for are listed by code and length.\n",
      ProgramName);
}

int RunInspect(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintInspectHelp();
    return ExitOk;
  }
  if (args.empty()) throw EUsageError("inspect: missing file name");
  if (args.size() > 1) throw EUsageError("inspect: one file at a time");
  const std::string& file = args[0];

  const SwfListing swf = InspectSwfFile(file);
  const TRect& stage = swf.Stage;
  std::printf("%s\n", file.c_str());
  std::printf("  signature    %s\n", swf.Signature.c_str());
  std::printf("  version      %u\n", swf.Version);
  std::printf("  file length  %" PRIu32 " bytes\n", swf.FileLength);
  std::printf("  stage        %g x %g pixels, (%d,%d)-(%d,%d) twips\n",
              (stage.Right - stage.Left) / 20.0, (stage.Bottom - stage.Top) / 20.0, stage.Left,
              stage.Top, stage.Right, stage.Bottom);
  std::printf("  frame rate   %g frames per second\n", Fixed8ToFloat(swf.FrameRate));
  std::printf("  frame count  %u\n", swf.FrameCount);
  std::printf("%8s %5s  %-20s %8s  %s\n", "offset", "code", "name", "length", "fields");
  for (const SwfTagLine& t : swf.Tags)
    std::printf("%8" PRId64 " %5u  %-20s %8" PRIu32 "%s%s\n", t.Offset, t.Code, t.Name.c_str(),
                t.Length, t.Fields.empty() ? "" : "  ", t.Fields.c_str());
  if (swf.BytesAfterEnd > 0)
    std::printf("%" PRId64 " bytes after the End tag\n", swf.BytesAfterEnd);
  if (swf.FramesSeen != swf.FrameCount)
    std::printf("note: the header gives %u frames, the tags show %u\n", swf.FrameCount,
                swf.FramesSeen);
  return ExitOk;
}
