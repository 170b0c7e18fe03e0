// PyLumo: the render channels of a renderer's last image, listed by name and
// handed to Python as images of floats (the buffer protocol, or a list).
#include <pybind11/stl.h>

#include <vector>

#include "frontend/basic/basic_lumo_renderer.h"
#include "lumo/lumo_vfb.h"
#include "python/pylumo.h"

namespace pylumo {

using namespace LUtils;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::BasicLumoRenderer;

namespace {

// A copy of one channel's pixels, taken when asked for: later renders do not
// change it.
struct ChannelImage {
  std::string name;
  int alias = 0, width = 0, height = 0, components = 0;
  // Holds height x width x components floats, interleaved by pixel, which is the layout the buffer
  // strides in bindChannels describe.
  std::vector<float> pixels;
};

// A null frame buffer gives an empty list, so channelImage enters its loop, and dereferences the
// buffer, only when there is one.
std::vector<VFBChannelInfo> channelsOf(LumoVFB *vfb) {
  std::vector<VFBChannelInfo> out;
  const int n = vfb ? vfb->getChannelCount() : 0;
  for (int i = 0; i < n; ++i) {
    VFBChannelInfo info;
    if (vfb->getChannelInfo(i, info)) out.push_back(info);
  }
  return out;
}

// Returns at the first channel whose name matches, so a later duplicate name cannot be reached.
// The names passed over are gathered for the error message.
ChannelImage channelImage(BasicLumoRenderer &r, const std::string &name) {
  LumoVFB *vfb = r.outputFrameBuffer();
  const std::vector<VFBChannelInfo> channels = channelsOf(vfb);
  std::string known;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].name != name) {
      // Builds a quoted list: channels a and b give "a", then "a", "b", with the separator left
      // out before the first name.
      known += (known.empty() ? "" : ", ") + ("\"" + channels[i].name + "\"");
      continue;
    }
    ChannelImage image{name, channels[i].alias, vfb->getWidth(), vfb->getHeight(), channels[i].components, {}};
    {
      // The pixel copy can be long, so other Python threads may run meanwhile. The inner block
      // ends the release before the image is returned, and no Python object may be touched inside
      // it.
      py::gil_scoped_release release;
      vfb->getChannelPixels(int(i), image.pixels);
    }
    return image;
  }
  throw py::key_error("no render channel \"" + name + "\" in the last image" +
                      (known.empty() ? std::string(" (it has none)") : "; it has " + known));
}

} // namespace

void bindChannels(py::module_ &m, LUtilsClass &) {
  py::class_<ChannelImage>(m, "RenderChannelImage", py::buffer_protocol())
      .def_readonly("name", &ChannelImage::name)
      .def_readonly("alias", &ChannelImage::alias)
      .def_readonly("width", &ChannelImage::width)
      .def_readonly("height", &ChannelImage::height)
      .def_readonly("components", &ChannelImage::components)
      // Row after row from the top, each pixel's components together.
      .def("tolist", [](const ChannelImage &c) { return c.pixels; })
      .def_buffer([](ChannelImage &c) {
        // Strides are in bytes. With 4-byte floats, a 640 pixel wide image of 3 components has
        // strides 7680, 12 and 4.
        const py::ssize_t f = sizeof(float);
        // The view points into c.pixels without copying; the final true marks it read-only, so
        // Python cannot write through it.
        return py::buffer_info(c.pixels.data(), f, py::format_descriptor<float>::format(), 3,
                               {py::ssize_t(c.height), py::ssize_t(c.width), py::ssize_t(c.components)},
                               {f * c.width * c.components, f * c.components, f}, true);
      });
}

void bindRendererChannels(py::class_<BasicLumoRenderer, AdvancedPluginRenderer> &renderer) {
  renderer
      .def(
          "get_channel_names",
          [](BasicLumoRenderer &self) {
            std::vector<std::string> names;
            for (const VFBChannelInfo &c : channelsOf(self.outputFrameBuffer())) names.push_back(c.name);
            return names;
          },
          "The names of the render channels of the last render's frame buffer, in their order.")
      .def("get_channel", &channelImage, py::arg("name"),
           "The RenderChannelImage of the last render's channel of that name; KeyError naming the channels there are.");
}

} // namespace pylumo
