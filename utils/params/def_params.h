// The constant parameter values: DefParamBase and the ten single-value
// classes (int, float, real, colour, colour with alpha, vector, matrix,
// transform, plug-in reference, string).
#pragma once

#include <cstdint>

#include "utils/math/math.h"
#include "utils/math/saturating_int.h"
#include "utils/params/param_part.h"
#include "utils/params/plugin_parameter.h"
#include "utils/params/settable_param_interface.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

// Base of the constant and list parameters. The name pointer is kept as
// given, not copied: whoever creates the parameter keeps the text alive for
// the parameter's lifetime. Parameters are not copyable: their interface
// parts point back at them.
class DefParamBase : public LumoPluginParameter {
public:
  explicit DefParamBase(const char *name) : name_(name) {}
  DefParamBase(const DefParamBase &) = delete;
  DefParamBase &operator=(const DefParamBase &) = delete;
  const char *getName() override { return name_; }

private:
  const char *name_;
};

// An int (also used for booleans). Answers EXT_TEXTURE_INT and
// EXT_SETTABLE_PARAM; getObject returns the parameter itself, so that a
// consumer expecting a texture gets the constant everywhere.
class DefIntParam : public DefParamBase {
public:
  DefIntParam(const char *name, int value);
  int getInt(int, double) override { return value_; }
  float getFloat(int, double) override { return static_cast<float>(value_); }
  int getBool(int, double) override { return value_ != 0 ? 1 : 0; }
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_int; }
  PluginInterface *newInterface(uint64_t id) override;

  void setInt(int value, int, double) { value_ = value; }
  // Stored as given, as setInt: getBool is what reads it as a flag.
  void setBool(int value, int, double) { value_ = value; }
  int getTexInt(const LumoContext &) { return value_; }

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefIntParam> {
    using ParamPart::ParamPart;
    void setInt(int v, int i, double t) override { owner_->setInt(v, i, t); }
    void setBool(int v, int i, double t) override { owner_->setBool(v, i, t); }
  };
  struct Texture : ParamPart<TextureIntInterface, DefIntParam> {
    using ParamPart::ParamPart;
    int getTexInt(const LumoContext &rc) override { return owner_->getTexInt(rc); }
  };
  Settable settable_;
  Texture texture_;
  int value_;
};

using DefBoolParam = DefIntParam;

// A single-precision float. Answers EXT_TEXTURE_FLOAT and
// EXT_SETTABLE_PARAM (setFloat); getDouble answers 0, as for every constant
// but the real.
class DefFloatParam : public DefParamBase {
public:
  DefFloatParam(const char *name, float value);
  // Truncated toward zero; beyond the int range its nearest end, NaN 0.
  int getInt(int, double) override { return saturatingInt(double(value_)); }
  float getFloat(int, double) override { return value_; }
  // True unless the value is within 1e-12 of zero.
  int getBool(int, double) override;
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_float; }
  PluginInterface *newInterface(uint64_t id) override;

  void setFloat(float value, int, double) { value_ = value; }
  float getTexFloat(const LumoContext &) { return value_; }
  void getTexFloatBounds(float &min, float &max) { min = max = value_; }

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefFloatParam> {
    using ParamPart::ParamPart;
    void setFloat(float v, int i, double t) override { owner_->setFloat(v, i, t); }
  };
  struct Texture : ParamPart<TextureFloatInterface, DefFloatParam> {
    using ParamPart::ParamPart;
    float getTexFloat(const LumoContext &rc) override { return owner_->getTexFloat(rc); }
    void getTexFloatBounds(float &min, float &max) override { owner_->getTexFloatBounds(min, max); }
  };
  Settable settable_;
  Texture texture_;
  float value_;
};

// A real number, kept as a double and reported as float. Is its own float
// texture (EXT_TEXTURE_FLOAT).
class DefRealParam : public DefParamBase, public TextureFloatInterface {
public:
  DefRealParam(const char *name, double value) : DefParamBase(name), value_(value) {}
  // Truncated toward zero; beyond the int range its nearest end, NaN 0.
  int getInt(int, double) override { return saturatingInt(value_); }
  float getFloat(int, double) override { return static_cast<float>(value_); }
  double getDouble(int, double) override { return value_; }
  // True unless the value is within 1e-12 of zero.
  int getBool(int, double) override;
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_float; }
  PluginInterface *newInterface(uint64_t id) override;

  PluginBase *getPlugin() override { return this; }
  void release() override {}
  float getTexFloat(const LumoContext &) override { return static_cast<float>(value_); }
  void getTexFloatBounds(float &min, float &max) override { min = max = static_cast<float>(value_); }

private:
  double value_;
};

// A colour; as a texture (EXT_TEXTURE) it is opaque. Settable with setColor.
class DefColorParam : public DefParamBase {
public:
  DefColorParam(const char *name, const Color &value);
  Color getColor(int, double) override { return value_; }
  AColor getAColor(int, double) override { return AColor(value_, 1.0f); }
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_color; }
  PluginInterface *newInterface(uint64_t id) override;

  void setColor(const Color &value, int, double) { value_ = value; }
  AColor getTexColor(const LumoContext &) { return AColor(value_, 1.0f); }
  void getTexColorBounds(AColor &min, AColor &max) { min = max = AColor(value_, 1.0f); }

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefColorParam> {
    using ParamPart::ParamPart;
    void setColor(const Color &v, int i, double t) override { owner_->setColor(v, i, t); }
  };
  struct Texture : ParamPart<TextureInterface, DefColorParam> {
    using ParamPart::ParamPart;
    AColor getTexColor(const LumoContext &rc) override { return owner_->getTexColor(rc); }
    void getTexColorBounds(AColor &min, AColor &max) override { owner_->getTexColorBounds(min, max); }
  };
  Settable settable_;
  Texture texture_;
  Color value_;
};

// A colour with alpha. Settable with setAColor; a texture (EXT_TEXTURE) of
// the value as it is.
class DefAColorParam : public DefParamBase {
public:
  DefAColorParam(const char *name, const AColor &value);
  Color getColor(int, double) override { return value_.color; }
  AColor getAColor(int, double) override { return value_; }
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_acolor; }
  PluginInterface *newInterface(uint64_t id) override;

  void setAColor(const AColor &value, int, double) { value_ = value; }
  AColor getTexColor(const LumoContext &) { return value_; }
  void getTexColorBounds(AColor &min, AColor &max) { min = max = value_; }

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefAColorParam> {
    using ParamPart::ParamPart;
    void setAColor(const AColor &v, int i, double t) override { owner_->setAColor(v, i, t); }
  };
  struct Texture : ParamPart<TextureInterface, DefAColorParam> {
    using ParamPart::ParamPart;
    AColor getTexColor(const LumoContext &rc) override { return owner_->getTexColor(rc); }
    void getTexColorBounds(AColor &min, AColor &max) override { owner_->getTexColorBounds(min, max); }
  };
  Settable settable_;
  Texture texture_;
  AColor value_;
};

// A vector; no interfaces.
class DefVectorParam : public DefParamBase {
public:
  DefVectorParam(const char *name, const Vector &value) : DefParamBase(name), value_(value) {}
  Vector getVector(int, double) override { return value_; }
  LumoParameterType getType(int, double) override { return paramtype_vector; }

private:
  Vector value_;
};

// A 3x3 matrix; no interfaces.
class DefMatrixParam : public DefParamBase {
public:
  DefMatrixParam(const char *name, const Matrix &value) : DefParamBase(name), value_(value) {}
  Matrix getMatrix(int, double) override { return value_; }
  LumoParameterType getType(int, double) override { return paramtype_matrix; }

private:
  Matrix value_;
};

// A transform; a transform texture (EXT_TEXTURE_TRANSFORM) of the value.
class DefTransformParam : public DefParamBase {
public:
  DefTransformParam(const char *name, const Transform &value);
  Transform getTransform(int, double) override { return value_; }
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_transform; }
  PluginInterface *newInterface(uint64_t id) override;

  Transform getTexTransform(const LumoContext &) { return value_; }

private:
  struct Texture : ParamPart<TextureTransformInterface, DefTransformParam> {
    using ParamPart::ParamPart;
    Transform getTexTransform(const LumoContext &rc) override { return owner_->getTexTransform(rc); }
  };
  Texture texture_;
  Transform value_;
};

// A reference to a plug-in, with an optional out name (which output of the
// plug-in is meant). Neither the plug-in nor the out name text is owned; the
// out name pointer is kept as given. setUserObject replaces the plug-in.
class DefPluginParam : public DefParamBase {
public:
  DefPluginParam(const char *name, PluginBase *plugin, const char *outName = nullptr);
  PluginBase *getObject(int, double, const char **outName = nullptr) override;
  LumoParameterType getType(int, double) override { return paramtype_object; }
  PluginInterface *newInterface(uint64_t id) override;

  void setUserObject(PluginBase *plugin, int, double) { plugin_ = plugin; }

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefPluginParam> {
    using ParamPart::ParamPart;
    void setUserObject(PluginBase *p, int i, double t) override { owner_->setUserObject(p, i, t); }
  };
  Settable settable_;
  const char *outName_;
  PluginBase *plugin_;
};

// A text, kept as the parameter's own copy: the caller may discard the text
// it passed. A null text gives a null value.
class DefStringParam : public DefParamBase {
public:
  DefStringParam(const char *name, const char *text);
  ~DefStringParam() override;
  const char *getString(int, double) override { return text_; }
  LumoParameterType getType(int, double) override { return paramtype_string; }
  PluginInterface *newInterface(uint64_t id) override;

  // Frees the stored copy and keeps a copy of text (null stays null).
  void setString(const char *text, int, double);

private:
  struct Settable : ParamPart<LumoSettableParamInterface, DefStringParam> {
    using ParamPart::ParamPart;
    void setString(const char *v, int i, double t) override { owner_->setString(v, i, t); }
  };
  Settable settable_;
  char *text_ = nullptr;
};

} // namespace LUtils
