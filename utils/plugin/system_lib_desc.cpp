// SystemLibDesc: the table of descriptors registered in code.
#include "utils/plugin/system_lib_desc.h"

namespace LUtils {

int SystemLibDesc::enumPluginDescs(EnumPluginDescCallback *cb) {
  if (!cb) return descs.count();
  // The callback may register or unregister descriptors: re-read the count.
  int i = 0;
  for (; i < descs.count(); i++)
    if (cb->call(*descs.item(i)) == 0) return i;
  return i;
}

int SystemLibDesc::find(PluginDesc *desc) const {
  for (int i = descs.count() - 1; i >= 0; i--)
    if (*descs.item(i) == desc) return i;
  return -1;
}

bool SystemLibDesc::remove(PluginDesc *desc) {
  int i = find(desc);
  if (i < 0) return false;
  int last = descs.count() - 1;
  *descs.item(i) = *descs.item(last);
  descs.setCount(last, false);
  return true;
}

} // namespace LUtils
