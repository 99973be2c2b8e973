// Moving an archive reader on to the next volume of a multi-volume set.
#pragma once

class ArchiveReader;
class DataPipe;

// Switches `reader` to the next volume. `pipe` is the pipe whose entry
// continues there, or null when the switch is asked for between blocks;
// `command` is the run's command letter. True when the reader is positioned
// in the next volume; on failure it stays where it was.
bool OpenNextVolume(ArchiveReader& reader, DataPipe* pipe, char command);
