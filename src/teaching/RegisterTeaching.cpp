namespace kv::teaching { void RegisterTeaching() {} }
