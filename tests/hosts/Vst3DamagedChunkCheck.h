#pragma once

namespace vexa::hostcheck
{

// The VST3 host check's damaged-chunk modes. Returns -1 when argv names none
// of them, else the program's exit code.
//   --damaged-chunks <bundle>            every damaged chunk, each in a child: none may crash or hang,
//                                        and the instance must keep working and save a valid chunk
//   --damaged-length-crashes <bundle>    only damaged private-data lengths; passes when a child crashes
//                                        (shows the check catches the unmended framework wrapper)
//   --damaged-chunk-case <bundle> <file> one case (the child's side)
int runDamagedChunkMode (int argc, char** argv);

} // namespace vexa::hostcheck
