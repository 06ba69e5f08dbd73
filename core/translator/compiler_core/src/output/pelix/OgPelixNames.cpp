#include "output/pelix/OgPelixNames.h"

void OgPelixNames::PlainName(const std::string& text, uint32_t parent) {
    PelixBuffer p;
    p << PelixByte{1};
    PelixPutString32(text, p);
    p << PelixWord32{parent};
    Entry(p);
}

void OgPelixNames::TypedFunctionName(uint32_t name, uint32_t type) {
    PelixBuffer p;
    p << PelixByte{2} << PelixWord32{name};
    records_.Index(type, p);
    Entry(p);
}

void OgPelixNames::BlockName(uint32_t parent, uint32_t block) {
    PelixBuffer p;
    p << PelixByte{3} << PelixWord32{parent} << PelixWord32{block};
    Entry(p);
}

void OgPelixNames::Instance(uint32_t name, uint32_t variant, uint32_t parameters,
                            uint32_t signature, uint32_t classInstance,
                            const OgNameHandlerTemplateArgs& args) {
    PelixBuffer p;
    p << PelixByte{4} << PelixWord32{name} << PelixWord32{variant} << PelixWord32{parameters}
      << PelixWord32{signature} << PelixWord32{classInstance} << PelixWord32{args.args.size()};
    for (const OgNameHandlerTemplateArgs::Arg& arg : args.args)
        p << PelixByte{arg.kind <= 6 ? arg.kind + 1 : 0} << PelixWord16{arg.flags & 0xFF}
          << PelixWord32{arg.operand};
    Entry(p);
}

void OgPelixNames::ClassInstanceName(uint32_t name, uint32_t parameters,
                                     const OgNameHandlerTemplateArgs& args) {
    Instance(name, 0, parameters, 0xFFFFFFFFu, 0xFFFFFFFFu, args);
}

void OgPelixNames::ClassMemberInstanceName(uint32_t name, uint32_t parameters,
                                           uint32_t signature, uint32_t classInstance,
                                           const OgNameHandlerTemplateArgs& args) {
    Instance(name, 2, parameters, signature, classInstance, args);
}

void OgPelixNames::FunctionInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                                        const OgNameHandlerTemplateArgs& args) {
    Instance(name, 1, parameters, signature, 0xFFFFFFFFu, args);
}

void OgPelixNames::MarkedName(uint32_t name) {
    PelixBuffer p;
    p << PelixByte{5} << PelixWord32{name};
    Entry(p);
}

void OgPelixNames::SignatureName(const OgNameHandlerTemplateSignature& signature) {
    PelixBuffer p;
    p << PelixByte{6} << PelixWord32{signature.name} << PelixWord32{0}
      << PelixWord32{signature.types.size()};
    for (uint32_t type : signature.types)
        records_.Index(type, p);
    p << PelixWord32{signature.pairs.size()};
    for (const auto& [first, second] : signature.pairs)
        p << PelixWord32{first} << PelixWord32{second};
    Entry(p);
}

void OgPelixNames::ParameterListName(const OgNameHandlerTemplateParameterList& parameters) {
    PelixBuffer p;
    p << PelixByte{7} << PelixWord32{parameters.parameters.size()};
    for (const OgNameHandlerTemplateParameterList::Parameter& parameter : parameters.parameters)
        p << PelixByte{parameter.kind <= 2 ? parameter.kind + 1 : 0} << PelixWord32{parameter.name}
          << PelixWord32{parameter.operand};
    Entry(p);
}
