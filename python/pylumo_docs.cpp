// PyLumo: the module's docstring and every class's, in one table read after
// the classes are bound (help(PyLumo) shows them).
#include "python/pylumo.h"

#include <string>

namespace pylumo {

namespace {

// The compiler joins these literals into one string, so a line break appears only where \n is
// written, and a piece added without \n or a trailing space would run into the next word. The
// blank line after the first sentence sets it apart as the summary, as Python's docstring
// convention expects.
const char moduleDoc[] =
    "The renderer's Python front end.\n\n"
    "init_lumo(title) starts the core; a BasicLumoRenderer loads the plug-in libraries (load_library), makes\n"
    "plug-ins by type name (new_plugin), takes their parameters as LUtils.Def...Param values (setParameter) and\n"
    "renders (render) on a worker thread; done_lumo(title) shuts the core down. LUtils holds the value types\n"
    "(Color, AColor, Vector, Matrix, Transform), the parameter values, tables and lists, and the math functions.\n"
    "The Tormak package beside this module reads scene files into a renderer (Tormak.lumorender).";

// Both members point at string literals, which live as long as the program, so a row owns nothing
// and can be copied or kept freely.
struct ClassDoc {
  // Each dot steps from an object to one of its attributes, as at() resolves it. The spelling has
  // to match the name the class was bound under: a path that leads nowhere is skipped by bindDocs
  // without an error.
  const char *path; // below the module: "BasicLumoRenderer", "LUtils.Color"
  // Becomes the entire __doc__ of the class, replacing any text already stored there. It is
  // decoded as UTF-8 when the Python string is made, so other encodings of non-ASCII characters
  // would raise an error.
  const char *doc;
};

// Rows are looked up one by one, so their order has no effect, except that of two rows with the
// same path the later would win. A row documents just the class it names, not the classes derived
// from it. Long texts are split into adjacent literals: each piece but the last needs its trailing
// space, and a comma between pieces would start a new field. The array's length is deduced, so the
// loop in bindDocs picks up added rows by itself.
const ClassDoc classDocs[] = {
    {"LUtils", "The utility namespace: value types, parameter values, tables and lists, math functions."},
    {"PluginBase", "The base of every object of the plug-in model: answers interfaces by id (newInterface)."},
    {"Plugin", "A plug-in object of the plug-in model, with a name and an instance id."},
    {"PluginInterface", "An interface of a plug-in object, asked for by id; Python passes it on."},
    {"PluginDesc", "The descriptor of a plug-in type in a loaded library; Python passes it on."},
    {"PluginHost", "The host a plug-in library is loaded for; Python passes it on."},
    {"PluginLibDesc", "The descriptor of a loaded plug-in library; Python passes it on."},
    {"PluginManager", "A plain plug-in manager (newDefaultPluginManager): loads libraries by file pattern "
                      "(loadLibrary), makes plug-ins (newPlugin), deletes them (deleteAll) and unloads (unloadAll)."},
    {"AdvancedPluginManager", "A plug-in manager of named plug-ins: load_library(mask), new_plugin(type, name), "
                              "find_plugin(name), clear(), export_plugman_as_xml(path) and the library listing."},
    {"AdvancedPluginRenderer", "An AdvancedPluginManager that renders its plug-ins through the core's renderer; "
                               "export_to_lmscene(path) writes the scene the renderer was given."},
    {"BasicLumoRenderer", "The renderer Python uses: a plug-in manager whose render() renders its plug-ins on a "
                          "worker thread into its frame buffer (setup_vfb) and the image file of SettingsOutput. "
                          "When a render ends its plug-ins are deleted; their handles then raise RuntimeError."},
    {"SimplifiedProgressCallback", "A progress callback to subclass: WriteLine(text) receives the messages, the "
                                   "Get/Set pairs hold the abort, done, total, progress and pause states."},
    {"BufferedUIProgressCallback", "A SimplifiedProgressCallback that buffers its lines and tells its total and "
                                   "progress changes (OnProgressTotalChanged, OnProgressUpdate)."},
    {"PyQtProgressCallback", "A BufferedUIProgressCallback that hands lines and progress to Python functions on the "
                             "Qt thread (SetCallbackFunctions)."},
    {"ConsoleProgressCallback", "A progress callback that draws each stage on standard error with a bar, percent, "
                                "elapsed time and time left, and prints each warning and error once; "
                                "ConsoleProgressCallback(progress=True, terminal=None)."},
    {"RenderChannelImage", "One render channel's image of the last render: name, alias, width, height and "
                           "components, its float pixels row after row from the top (tolist(), or as a buffer of "
                           "height x width x components, as numpy.asarray reads it)."},
    {"PreviewRenderer", "Renders a material preview scene into a PreviewOutputCollector (init, render)."},
    {"PreviewOutputCollector", "What a preview render writes to: pixels, updated rectangles and the abort state; "
                               "subclass it to receive them."},
    {"PreviewRegionDoneCallback", "Told when a region of a preview render is done."},
    {"PreviewRenderProgressCallback", "The progress callback of a preview render (abort and done states)."},
    {"LUtils.Color", "A linear RGB colour of single-precision floats (r, g, b), with its arithmetic, clamps and "
                     "measures (intensity, length, components)."},
    {"LUtils.AColor", "A colour with alpha: color (a Color) and alpha."},
    {"LUtils.Vector", "A 3D vector of single-precision floats (x, y, z), with its arithmetic, length and "
                      "normalisation."},
    {"LUtils.Matrix", "A 3 x 3 matrix of three column vectors (f); Matrix(1) is the identity, Matrix(0) zero."},
    {"LUtils.Transform", "An affine transform: a Matrix m and an offset offs; a point p maps to m p + offs."},
    {"LUtils.MapChannel", "A mapping channel: its uvw vertices (verts), its faces of vertex indices (faces) and "
                          "its index (idx)."},
    {"LUtils.IntTable", "A table of integers: Table(count), len(), [i] (negative from the end), setCount(n)."},
    {"LUtils.FloatTable", "A table of floats: Table(count), len(), [i], setCount(n)."},
    {"LUtils.ColorTable", "A table of Color values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.AColorTable", "A table of AColor values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.VectorTable", "A table of Vector values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.MatrixTable", "A table of Matrix values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.TransformTable", "A table of Transform values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.MapChannelTable", "A table of MapChannel values: Table(count), len(), [i], setCount(n)."},
    {"LUtils.StringTable", "A table of strings: Table(count), len(), [i], setCount(n)."},
    {"LUtils.PluginTable", "A table of plug-ins (or None): Table(count), len(), [i], setCount(n)."},
    {"LUtils.IntRefList", "A shared list of integers (a copy shares the array): len(), [i], freeMem()."},
    {"LUtils.FloatRefList", "A shared list of floats (a copy shares the array): len(), [i], freeMem()."},
    {"LUtils.ColorRefList", "A shared list of Color values (a copy shares the array): len(), [i], freeMem()."},
    {"LUtils.VectorRefList", "A shared list of Vector values (a copy shares the array): len(), [i], freeMem()."},
    {"LUtils.LumoParameterType", "The parameter type codes (paramtype_int, paramtype_float, ...)."},
    {"LUtils.LumoPluginParameter", "A parameter value as the core reads it: name, count (-1 for one value), type, "
                                   "and the getters of its elements."},
    {"LUtils.DefParamBase", "The base of the parameter values Python makes and sets on plug-ins."},
    {"LUtils.DefIntParam", "An integer parameter value: DefIntParam(name, value)."},
    {"LUtils.DefBoolParam", "A boolean parameter value: DefBoolParam(name, value), value 0 or 1."},
    {"LUtils.DefRealParam", "A float parameter value: DefRealParam(name, value)."},
    {"LUtils.DefDoubleParam", "A double parameter value: DefDoubleParam(name, value)."},
    {"LUtils.DefColorParam", "A colour parameter value: DefColorParam(name, Color)."},
    {"LUtils.DefAColorParam", "A colour-with-alpha parameter value: DefAColorParam(name, AColor)."},
    {"LUtils.DefVectorParam", "A vector parameter value: DefVectorParam(name, Vector)."},
    {"LUtils.DefMatrixParam", "A matrix parameter value: DefMatrixParam(name, Matrix)."},
    {"LUtils.DefTransformParam", "A transform parameter value: DefTransformParam(name, Transform)."},
    {"LUtils.DefStringParam", "A string parameter value: DefStringParam(name, text)."},
    {"LUtils.DefPluginParam", "A link to another plug-in: DefPluginParam(name, plugin); the parameter keeps the "
                              "plug-in's handle."},
    {"LUtils.DefPluginListParam", "A list of links to plug-ins (createListParam(\"plugin\", name, table) makes one)."},
    {"LUtils.DefStringListParam", "A list of strings: addString(text), getString(i)."},
    {"LUtils.DefIntListParam", "A list of integers (createListParam(\"integer\", name, table))."},
    {"LUtils.DefFloatListParam", "A list of floats (createListParam(\"float\", name, table))."},
    {"LUtils.DefColorListParam", "A list of colours (createListParam(\"color\", name, table))."},
    {"LUtils.DefAColorListParam", "A list of colours with alpha (createListParam(\"acolor\", name, table))."},
    {"LUtils.DefVectorListParam", "A list of vectors (createListParam(\"vector\", name, table))."},
    {"LUtils.DefMatrixListParam", "A list of matrices (createListParam(\"matrix\", name, table))."},
    {"LUtils.DefTransformListParam", "A list of transforms (createListParam(\"transform\", name, table))."},
    {"LUtils.DefMtlMultiParam", "The list of a multi-material: pairs of a material id and a material plug-in."},
    {"LUtils.RowsParam", "A list of rows of one value type (createRowsParam makes one): the control points or "
                         "weights of a NURBS surface, row by row."},
    {"LUtils.MapChannelParam", "The mapping channels of a mesh: addChannel(MapChannel), getChannel(i)."},
    {"LUtils.AnimatedInteger", "A keyframed integer: SetValue(value, time), GetValue(time)."},
    {"LUtils.AnimatedFloat", "A keyframed float: SetValue(value, time), GetValue(time)."},
    {"LUtils.AnimatedTransform", "A keyframed transform: SetValue(value, time), GetValue(time)."},
    {"LUtils.AnimatedIntParam", "The base of keyframed integer parameters."},
    {"LUtils.AnimatedFloatParam", "The base of keyframed float parameters."},
    {"LUtils.AnimatedTransformParam", "The base of keyframed transform parameters."},
    {"LUtils.DefAnimatedIntParam", "A keyframed integer parameter value, read at the ray's time in the frame."},
    {"LUtils.DefAnimatedFloatParam", "A keyframed float parameter value, read at the ray's time in the frame."},
    {"LUtils.DefAnimatedTransformParam", "A keyframed transform parameter value, read at the ray's time in the "
                                         "frame."},
    {"LUtils.MyInterpolatingInterface", "The keyframes of an animated value (count, times), for a Python subclass "
                                        "to answer."},
    {"LUtils.LumoPluginInterface", "The renderer interface of a plug-in: setParameter(value) gives 1 when the "
                                   "plug-in took the value."},
    {"LUtils.LumoPlugin", "A renderer plug-in of a manager: getTypeName(), getInstanceId(), setParameter(value), "
                          "and its parameters (parameters(), parameterInfo(name), parameterValue(name)). Its "
                          "manager's clear deletes it; the handle then raises RuntimeError."},
    {"LUtils.LumoPluginDesc", "The descriptor of a renderer plug-in type; Python passes it on."},
    {"LUtils.LumoPluginHost", "The render host the plug-in libraries register their parameters with."},
    {"LUtils.LumoParameterList", "The parameter values of one plug-in instance; Python passes it on."},
    {"LUtils.LumoParameterListDesc", "The parameter table of one plug-in type; Python passes it on."},
    {"LUtils.LumoPluginList", "A list of plug-ins a parameter links to; Python passes it on."},
    {"LUtils.LumoRenderer", "The core's renderer; Python passes it on."},
    {"LUtils.LumoContext", "The shading context of a ray, lent to a Python light manager for one call."},
    {"LUtils.BRDFSampler", "A BRDF sampler of a shading point, lent to a Python light manager for one call."},
    {"LUtils.LumoGlobalLightManager", "A global light manager to subclass: evalLight, evalDiffuse, the GI "
                                      "evaluations and the render's begin and end calls, run on render threads."},
    {"LUtils.DefaultGlobalLightManager", "The core's own light manager: direct light, GI and the irradiance maps, "
                                         "with their save and reset operations."},
    {"LUtils.ProgressCallback", "The core's message and abort-polling interface; Python passes it on."},
    {"LUtils.RegionDoneCallback", "Told when a region of a render is done."},
    {"LUtils.TextureInterface", "A colour texture; Python passes it on."},
    {"LUtils.TextureIntInterface", "An integer texture; Python passes it on."},
    {"LUtils.TextureFloatInterface", "A float texture; Python passes it on."},
    {"LUtils.TextureVectorInterface", "A vector texture; Python passes it on."},
    {"LUtils.TextureMatrixInterface", "A matrix texture; Python passes it on."},
    {"LUtils.TextureTransformInterface", "A transform texture; Python passes it on."},
};

// Walks the dotted path from the module, one attribute per pass, and gives None as soon as a part
// is missing. For "LUtils.Color" the first pass finds the dot at 6, takes "LUtils" and moves start
// to 7; the second finds no dot, takes "Color" and stops there. An attribute that is itself None
// cannot be told from a missing one, which does not matter to bindDocs, as it skips both.
py::object at(py::module_ &m, const std::string &path) {
  // Holds its own reference at each step, so the object being searched stays alive while its
  // attribute is read and then takes its place.
  py::object o = m;
  size_t start = 0;
  // The comparison includes equality so that an empty last part is still looked up. "LUtils." has
  // size 7 and start reaches 7: the empty name is not found and the answer is None. With a strict
  // comparison the loop would end early and return LUtils itself, and an empty path would return
  // the module.
  while (start <= path.size()) {
    const size_t dot = path.find('.', start);
    // substr takes a position and a length, hence dot - start, not dot; npos as the length means
    // the rest of the string. Since start never exceeds the size, substr cannot throw out_of_range
    // here.
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Tested first because reading a missing attribute would raise a Python error, while a path
    // without a class is an ordinary result for the caller.
    if (!py::hasattr(o, part.c_str())) return py::none();
    o = o.attr(part.c_str());
    // Must leave before start is advanced: npos + 1 wraps round to 0, and the walk would begin
    // again, looking for "LUtils" inside Color.
    if (dot == std::string::npos) break;
    // Steps over the dot itself. A dot found lies inside the string, so start is at most the size
    // and the loop condition holds on the next pass.
    start = dot + 1;
  }
  return o;
}

} // namespace

// Has to run after the classes are bound, because a class not yet an attribute of the module or of
// LUtils is passed over in silence and would keep its old docstring. Running it again would merely
// store the same texts. The second parameter is unused; the signature is the one the other bind
// functions of the module and LUtils have.
void bindDocs(py::module_ &m, LUtilsClass &) {
  // A module's __doc__ is an ordinary writable attribute, so plain assignment is enough here,
  // unlike for the classes below.
  m.doc() = moduleDoc;
  for (const ClassDoc &c : classDocs) {
    // The test of the docstrings finds a class the table misses. A class's
    // __doc__ has no setter: it lives in the type's dictionary.
    py::object cls = at(m, c.path);
    // None means at() did not find the path. The type check guards the cast that follows, since an
    // attribute might be a function or a value. PyType_Check also accepts classes whose metaclass
    // derives from type, as that of pybind11 classes does; an exact check would reject them all.
    if (cls.is_none() || !PyType_Check(cls.ptr())) continue;
    // Borrowed from cls, which keeps the type alive until the end of this pass.
    auto *type = reinterpret_cast<PyTypeObject *>(cls.ptr());
    // The dictionary takes its own reference to the string, so the temporary py::str may drop its
    // own at the end of the expression. A nonzero result means that a Python error is already set;
    // error_already_set picks it up and carries it out of bindDocs, leaving the remaining rows
    // unapplied.
    if (PyDict_SetItemString(type->tp_dict, "__doc__", py::str(c.doc).ptr()) != 0) throw py::error_already_set();
    // Writing to tp_dict bypasses the type's normal attribute assignment, so Python's attribute
    // caches do not learn of the change. This call invalidates them for the type and its
    // subclasses; it must follow the write, or a lookup could still be answered from a stale
    // entry.
    PyType_Modified(type);
  }
}

} // namespace pylumo
